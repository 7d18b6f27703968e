#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/traffic/HTTPRequestHead.h"
#include "core/traffic/ProxyTarget.h"

namespace zentrol {
namespace {

TEST(ProxyTarget, ParsesAuthorities)
{
    using Result = std::optional<std::pair<std::string, int64_t>>;
    const std::vector<std::pair<std::string, Result>> cases{
        {"shop.test", std::pair{"shop.test", 443}},
        {" shop.test:8080\t", std::pair{"shop.test", 8080}},
        {"shop.test:+8080", std::pair{"shop.test", 8080}},
        {"Shop.Test", std::pair{"Shop.Test", 443}},
        {"[::1]", std::pair{"::1", 443}},
        {"[::1]:8443", std::pair{"::1", 8443}},
        {"shop.test:0", {}}, {"shop.test:65536", {}}, {"shop.test:", {}}, {"shop.test:http", {}}, {"shop.test:-1", {}},
        {":8080", {}}, {"[]:8443", {}}, {"[::1]8443", {}}, {"[::1", {}}, {"::1", {}},
        {"shop.test/x", {}}, {"shop test", {}}, {"me@shop.test", {}}, {"", {}}, {" \t", {}},
        // Ports at their edges, and longer texts searched a word at a time.
        {"shop.test:65535", std::pair{"shop.test", 65535}}, {"shop.test:0080", std::pair{"shop.test", 80}},
        {"shop.test:+", {}}, {"shop.test:-0", {}}, {"shop.test:99999999999999999999", {}}, {"shop.test:8+0", {}},
        {"long.example.test:8080", std::pair{"long.example.test", 8080}}, {"long.example.test:80:81", {}},
        {"long.example.test:", {}}, {"long.example/test", {}}, {"long.example.tes@", {}}, {"long.example.te t", {}},
        {"[2001:db8::5]:8443", std::pair{"2001:db8::5", 8443}}, {"[2001:db8::5]:84:43", {}},
        {"\u00a0shop.test:8080\u3000", std::pair{"shop.test", 8080}},
        {"shop.te:8080", std::pair{"shop.te", 8080}}, {"ab:1", std::pair{"ab", 1}}, {"a:1:2", {}}, {"a@b:1", {}},
        {"a b", {}}, {"a/b", {}},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(ProxyTarget::parseAuthority(input, 443), expected) << input;
}

std::optional<ProxyTarget> targetOf(std::string method, std::string target, HTTPHeaders headers = {},
                                    std::string scheme = "http", std::optional<std::string> tunnelHost = std::nullopt,
                                    int64_t tunnelPort = 0)
{
    const HTTPRequestHead head{std::move(method), std::move(target), "HTTP/1.1", std::move(headers)};
    return ProxyTarget::fromRequest(head, scheme, tunnelHost, tunnelPort);
}

TEST(ProxyTarget, IsMadeFromTheRequestHead)
{
    EXPECT_EQ(targetOf("CONNECT", "shop.test:80"), ProxyTarget("http", "shop.test", 80, ""));
    EXPECT_EQ(targetOf("connect", "Shop.Test"), ProxyTarget("https", "shop.test", 443, ""));
    EXPECT_EQ(targetOf("GET", "HTTP://Shop.Test"), ProxyTarget("http", "shop.test", 80, "/"));
    EXPECT_EQ(targetOf("GET", "https://user:pw@x@shop.test:8443?x=1"), ProxyTarget("https", "shop.test", 8443, "/?x=1"));
    EXPECT_EQ(targetOf("GET", "http://[::1]:8080/a"), ProxyTarget("http", "::1", 8080, "/a"));
    EXPECT_EQ(targetOf("GET", "/index.html", {{"host", "shop.test:8080"}}), ProxyTarget("http", "shop.test", 8080, "/index.html"));
    EXPECT_EQ(targetOf("GET", "/index.html"), std::nullopt);
    EXPECT_EQ(targetOf("OPTIONS", "*", {{"Host", "shop.test"}}), ProxyTarget("http", "shop.test", 80, "*"));
    EXPECT_EQ(targetOf("GET", "ftp://shop.test/x"), std::nullopt);
    EXPECT_EQ(targetOf("GET", "shop.test/x"), std::nullopt);
}

TEST(ProxyTarget, ReadsEverySpellingOfAnAbsoluteTarget)
{
    struct Case {
        std::string name;
        std::string target;
        HTTPHeaders headers;
        std::string scheme;
        std::optional<ProxyTarget> expected;
    };
    for (const auto& c : std::vector<Case>{
             {"scheme in mixed case", "hTtPs://Shop.Test:8443/a", {}, "http", ProxyTarget("https", "shop.test", 8443, "/a")},
             {"query without a path", "HTTPS://[::1]?x", {}, "http", ProxyTarget("https", "::1", 443, "/?x")},
             {"no authority end", "http://Long.Example.TEST", {}, "http", ProxyTarget("http", "long.example.test", 80, "/")},
             {"zone in capitals", "http://[FE80::1%ETH0]:8080/", {}, "http", ProxyTarget("http", "fe80::1%eth0", 8080, "/")},
             {"host not ASCII", "http://BÜCHER.Beispiel.TEST/x", {}, "http", ProxyTarget("http", "bücher.beispiel.test", 80, "/x")},
             {"userinfo in a long target", "http://someone:secret@long.example.test:81/p@q", {}, "http",
              ProxyTarget("http", "long.example.test", 81, "/p@q")},
             {"userinfo alone", "http://u@Shop.Test", {}, "http", ProxyTarget("http", "shop.test", 80, "/")},
             {"an @ in the query", "http://shop.test?a@b", {}, "http", ProxyTarget("http", "shop.test", 80, "/?a@b")},
             {"address spelled otherwise", "http://0x7f.1:8080/", {}, "http", ProxyTarget("http", "127.0.0.1", 8080, "/")},
             {"scheme cut short", "http:/shop.test/x", {}, "http", std::nullopt},
             {"other scheme", "httpx://shop.test/x", {}, "http", std::nullopt},
             {"space in the host", "http://long.example .test/", {}, "http", std::nullopt},
             {"Host field over https", "/x", {{"hOST", "Shop.Test"}}, "HTTPS", ProxyTarget("https", "shop.test", 443, "/x")},
             {"Host field over http", "/x", {{"Host", "Shop.Test"}}, "Http", ProxyTarget("http", "shop.test", 80, "/x")},
             {"first Host field", "/x", {{"Host", "one.test"}, {"Host", "two.test"}}, "http",
              ProxyTarget("http", "one.test", 80, "/x")},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(targetOf("GET", c.target, c.headers, c.scheme), c.expected);
    }
}

TEST(ProxyTarget, InsideATunnelAHostFieldWinsOverTheTunnelsHost)
{
    const auto inTunnel = [](HTTPHeaders headers) {
        return targetOf("GET", "/api", std::move(headers), "https", "api.shop.test", 443);
    };
    EXPECT_EQ(inTunnel({}), ProxyTarget("https", "api.shop.test", 443, "/api"));
    EXPECT_EQ(inTunnel({{"Host", "other.test"}}), ProxyTarget("https", "other.test", 443, "/api"));
    EXPECT_EQ(inTunnel({{"Host", "other.test:8443"}}), ProxyTarget("https", "other.test", 8443, "/api"));
    EXPECT_EQ(inTunnel({{"Host", "bad host"}}), ProxyTarget("https", "api.shop.test", 443, "/api"));
}

TEST(ProxyTarget, PrintsItsAuthorityURLAndQuery)
{
    const ProxyTarget t("https", "shop.test", 443, "/a?b=1");
    EXPECT_EQ(t.authority(), "shop.test");
    EXPECT_EQ(t.url(), "https://shop.test/a?b=1");
    EXPECT_EQ(t.query(), "b=1");
    EXPECT_EQ(t.pathWithoutQuery(), "/a");
    EXPECT_EQ(ProxyTarget("http", "::1", 8080, "/").authority(), "[::1]:8080");
    EXPECT_EQ(ProxyTarget("https", "h", 80, "/").authority(), "h:80");
    EXPECT_EQ(ProxyTarget("http", "h", 443, "/").authority(), "h:443");
    EXPECT_EQ(ProxyTarget("http", "h", 65535, "/").authority(), "h:65535");
    EXPECT_EQ(ProxyTarget("http", "h", 0, "/").authority(), "h:0");
    EXPECT_EQ(ProxyTarget("http", "h", -1, "/").authority(), "h:-1") << "a stored port is written as read";
    EXPECT_EQ(ProxyTarget("https", "fe80::1%eth0", 8443, "/").authority(), "[fe80::1%eth0]:8443");
    EXPECT_EQ(ProxyTarget("http", "h", 80, "/a").query(), std::nullopt);
    EXPECT_EQ(ProxyTarget("http", "h", 80, "/a?").query(), "");
    EXPECT_EQ(ProxyTarget("https", "shop.test", 443, "").url(), "https://shop.test");
}

TEST(ProxyTarget, EncodesItsFourFields)
{
    const nlohmann::json json = ProxyTarget("https", "h", 8443, "/a");
    EXPECT_EQ(json.dump(), R"({"host":"h","path":"/a","port":8443,"scheme":"https"})");
    ProxyTarget back;
    from_json(nlohmann::json::parse(R"({"scheme":"HTTP","host":"H","port":1,"path":""})"), back);
    EXPECT_EQ(back.scheme, "HTTP") << "stored values are read back as they are";
}

}  // namespace
}  // namespace zentrol

#include <gtest/gtest.h>

#include "core/traffic/Glob.h"
#include "core/traffic/HostPattern.h"
#include "core/traffic/ProxyTarget.h"
#include "core/traffic/URLPattern.h"

namespace zentrol {
namespace {

TEST(Glob, MatchesStarsAndQuestionMarksIgnoringCase)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    };
    for (const auto& c : std::vector<Case>{
             {"*.shop.test", "api.shop.test", true}, {"*.shop.test", "shop.test", false}, {"API.*", "api.shop.test", true},
             {"api-?.shop.test", "api-1.shop.test", true}, {"api-?.shop.test", "api-12.shop.test", false},
             {"", "", true}, {"", "a", false}, {"**", "", true}, {"a*c*e", "abcde", true},
             // A "*" in the text does not stop a star from matching more.
             {"a*", "a*b", true}, {"*", "**", true}, {"api/*", "api/*x", true}, {"a*b", "a*xb", true},
             {"?", "é", true}, {"?", "e\u0301", true}, {"ÉCOLE", "école", true}}) {
        EXPECT_EQ(Glob::matches(c.pattern, c.text), c.matches) << c.pattern << " / " << c.text;
    }
}

TEST(HostPattern, MatchesHostsAndPorts)
{
    struct Case {
        const char* pattern;
        const char* host;
        std::optional<int64_t> port;
        bool matches;
    };
    for (const auto& c : std::vector<Case>{
             {"*", "anything", 1, true}, {"*.shop.test", "shop.test", 443, true}, {"*.shop.test", "a.b.shop.test", 443, true},
             {"*.shop.test", "myshop.test", 443, false}, {"shop.test", "SHOP.Test", 80, true},
             {"shop.test:8443", "shop.test", 8443, true}, {"shop.test:8443", "shop.test", 443, false},
             {"shop.test:8443", "shop.test", std::nullopt, false}, {"shop.test:web", "shop.test", 443, false},
             {"api*.shop.test", "api2.shop.test", 443, true}, {"::1", "::1", 8080, true}, {"shop.test", "shop.test", std::nullopt, true},
             // An address matches in every spelling, an IPv6 one in brackets
             // too; a name in any case, with or without its final dot.
             {"[2001:db8::5]", "2001:db8::5", 443, true}, {"2001:db8:0:0::5", "2001:db8::5", 443, true},
             {"[2001:db8::5]:443", "2001:db8::5", 443, true}, {"[2001:db8::5]:443", "2001:db8::5", 8443, false},
             {"[2001:db8::5]:443", "2001:db8::5", std::nullopt, false}, {"[2001:db8::5]x", "2001:db8::5", 443, false},
             {"10.0.0.5", "10.0.0.5", 80, true}, {"167772165", "10.0.0.5", 80, true}, {"10.5:80", "10.0.0.5", 80, true},
             {"[::ffff:10.0.0.5]", "10.0.0.5", 80, true}, {"10.0.0.5", "::ffff:10.0.0.5", 80, true},
             {"10.0.0.5", "10.0.0.6", 80, false}, {"blocked.test.", "blocked.test", 80, true},
             {"blocked.test", "BLOCKED.TEST.", 80, true}, {"blocked.test", "blocked.test..", 80, false},
             {"10.0.0.*", "10.0.0.5", 80, true}, {"fe80::1", "fe80::1%eth0", 80, true}}) {
        EXPECT_EQ(HostPattern::matches(c.pattern, c.host, c.port), c.matches) << c.pattern << " / " << c.host;
    }
}

TEST(HostPattern, TypedTextIsTrimmedAndLowerCasedAndValidityIsChecked)
{
    EXPECT_EQ(HostPattern(" \t*.Shop.TEST ").pattern, "*.shop.test");
    for (const char* valid : {"shop.test", "*.shop.test", "[::1]", "api_2.shop.test:8443", "bücher.test"})
        EXPECT_TRUE(HostPattern::isValid(valid)) << valid;
    for (std::string invalid : {std::string(), std::string(254, 'a'), std::string("shop test"), std::string("shop.test/x")})
        EXPECT_FALSE(HostPattern::isValid(invalid)) << invalid;
    EXPECT_TRUE(HostPattern::isValid(std::string(253, 'a')));
}

TEST(URLPattern, MatchesTargetsWithAndWithoutScheme)
{
    const ProxyTarget target("https", "shop.test", 443, "/a/b?x=1");
    struct Case {
        const char* pattern;
        bool matches;
    };
    for (const auto& c : std::vector<Case>{
             {"https://shop.test", true}, {"HTTPS://SHOP.TEST/a/*", true}, {"https://shop.test/a/b", false},
             {"https://shop.test/a/b*", true}, {"http://shop.test", false}, {"shop.test", true}, {"*.shop.test", true},
             {"shop.test/a/*", true}, {"shop.test/a", false}, {"shop.test:8443", false}, {"", false}}) {
        EXPECT_EQ(URLPattern(c.pattern).matches(target), c.matches) << c.pattern;
    }
    EXPECT_TRUE(URLPattern("shop.test:8443").matches(ProxyTarget("https", "shop.test", 8443, "/a/b?x=1")));
    // A "*" in the address cannot slip past a pattern that covers it.
    EXPECT_TRUE(URLPattern("shop.test/a/*").matches(ProxyTarget("https", "shop.test", 443, "/a/*b")));
    EXPECT_EQ(URLPattern("  Shop.Test/A ").pattern, "Shop.Test/A");
}

TEST(URLPattern, NamesAHostAndAPort)
{
    EXPECT_EQ(URLPattern::hostPart("https://api.shop.test:8443/v"), "api.shop.test");
    EXPECT_EQ(URLPattern::portPart("https://api.shop.test:8443/v"), 8443);
    EXPECT_EQ(URLPattern::hostPart("shop.test"), "shop.test");
    EXPECT_EQ(URLPattern::portPart("shop.test"), std::nullopt);
    EXPECT_EQ(URLPattern::hostPart("shop.test:web"), "shop.test");
    EXPECT_EQ(URLPattern::portPart("shop.test:web"), std::nullopt);
    // An IPv6 address names its host in brackets or plainly; plainly it
    // names no port (its last group is not one).
    EXPECT_EQ(URLPattern::hostPart("[::1]:8443/x"), "::1");
    EXPECT_EQ(URLPattern::portPart("[::1]:8443/x"), 8443);
    EXPECT_EQ(URLPattern::hostPart("http://[2001:db8::5]"), "2001:db8::5");
    EXPECT_EQ(URLPattern::portPart("http://[2001:db8::5]"), std::nullopt);
    EXPECT_EQ(URLPattern::hostPart("2001:db8::5"), "2001:db8::5");
    EXPECT_EQ(URLPattern::portPart("2001:db8::5"), std::nullopt);
    EXPECT_EQ(URLPattern::hostPart("::8080"), "::8080");
    EXPECT_EQ(URLPattern::hostPart(":8080"), "8080");
}

TEST(URLPattern, AddressesAndNamesInAPatternMatchEverySpellingOfTheTarget)
{
    const ProxyTarget v6("http", "2001:db8::5", 80, "/a");
    for (const char* pattern : {"[2001:db8::5]", "2001:db8::5", "[2001:db8:0:0::5]/a", "http://[2001:DB8::5]",
                                "http://[2001:db8:0::5]/*", "[2001:db8::5]:80"}) {
        EXPECT_TRUE(URLPattern(pattern).matches(v6)) << pattern;
    }
    EXPECT_FALSE(URLPattern("[2001:db8::5]:8080").matches(v6));
    const ProxyTarget v4("https", "10.0.0.5", 443, "/x");
    for (const char* pattern : {"10.5", "0xa000005/x", "https://012.0.0.5", "https://167772165/*"})
        EXPECT_TRUE(URLPattern(pattern).matches(v4)) << pattern;
    EXPECT_TRUE(URLPattern("http://Blocked.Test./x").matches(ProxyTarget("http", "blocked.test", 80, "/x")));
}

}  // namespace
}  // namespace zentrol

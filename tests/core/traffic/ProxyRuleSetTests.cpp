#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/traffic/MIMEType.h"
#include "core/traffic/ProxyRuleSet.h"
#include "core/traffic/ProxyRulesFile.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

const ProxyTarget api("https", "shop.test", 443, "/api/x");
const ProxyTarget home("https", "shop.test", 443, "/home");

TEST(ProxyRuleSet, TheDefaultDoesNothing)
{
    const ProxyRuleSet rules;
    EXPECT_FALSE(rules.isHostBlocked("shop.test", 443));
    EXPECT_FALSE(rules.isBlocked(api));
    EXPECT_FALSE(rules.shouldDecrypt("shop.test", 443));
    EXPECT_FALSE(rules.mapRemoteRule(api));
    EXPECT_FALSE(rules.mapLocalRule(api, true));
    EXPECT_FALSE(rules.breakpointRule(api, "GET"));
    EXPECT_TRUE(rules.breakpointsEnabled && rules.mapLocalEnabled && rules.mapRemoteEnabled);
}

TEST(ProxyRuleSet, AnAllowListLetsTunnelsToItsHostsThroughAndJudgesEachRequest)
{
    ProxyRuleSet rules;
    rules.accessMode = AccessListMode::allowList;
    EXPECT_TRUE(rules.isHostBlocked("shop.test", 443));
    EXPECT_TRUE(rules.isBlocked(api));
    rules.allowList = {URLPattern("shop.test/api/*")};
    EXPECT_FALSE(rules.isHostBlocked("shop.test", 443));
    EXPECT_FALSE(rules.isBlocked(api));
    EXPECT_TRUE(rules.isBlocked(home));
}

TEST(ProxyRuleSet, ABlockListRefusesTunnelsOnlyForWholeHosts)
{
    ProxyRuleSet rules;
    rules.accessMode = AccessListMode::blockList;
    rules.blockList = {URLPattern("shop.test/ads/*")};
    EXPECT_FALSE(rules.isHostBlocked("shop.test", 443));
    EXPECT_TRUE(rules.isBlocked(ProxyTarget("https", "shop.test", 443, "/ads/banner")));
    rules.blockList = {URLPattern("http://shop.test")};
    EXPECT_TRUE(rules.isHostBlocked("shop.test", 443)) << "the scheme is not compared for tunnels";
    rules.blockList = {URLPattern("shop.test:8443")};
    EXPECT_TRUE(rules.isHostBlocked("shop.test", 8443));
    EXPECT_FALSE(rules.isHostBlocked("shop.test", 443));
    rules.blockList = {URLPattern("")};
    EXPECT_FALSE(rules.isBlocked(api));
}

TEST(ProxyRuleSet, DecryptsOnlyEnabledValidEntriesThatMatch)
{
    ProxyRuleSet rules;
    rules.sslProxying = {SSLProxyingEntry(UUID::random(), "shop test", true), SSLProxyingEntry(UUID::random(), "*.a.test", false),
                         SSLProxyingEntry(UUID::random(), "*.shop.test:443", true)};
    EXPECT_TRUE(rules.shouldDecrypt("API.shop.test", 443));
    EXPECT_FALSE(rules.shouldDecrypt("api.shop.test", 8443));
    EXPECT_FALSE(rules.shouldDecrypt("x.a.test", 443));
    EXPECT_FALSE(rules.shouldDecrypt("shop test", 443));
}

TEST(ProxyRuleSet, TheFirstMatchingMapRemoteRuleRewritesTheTarget)
{
    const ProxyTarget plain("http", "shop.test", 80, "/a?q=1");
    const auto rewrite = [&](MapRemoteRule rule, const ProxyTarget& t) { return rule.apply(t); };
    const UUID id = UUID::random();
    EXPECT_EQ(rewrite(MapRemoteRule(id, true, "x", "HTTPS", {}, {}, {}), plain), ProxyTarget("https", "shop.test", 443, "/a?q=1"));
    EXPECT_EQ(rewrite(MapRemoteRule(id, true, "x", "https", {}, {}, {}), ProxyTarget("http", "shop.test", 8080, "/")).port, 8080);
    EXPECT_EQ(rewrite(MapRemoteRule(id, true, "x", "ftp", {}, {}, {}), plain).scheme, "http");
    EXPECT_EQ(rewrite(MapRemoteRule(id, true, "x", {}, {}, {}, "next"), plain).path, "/next?q=1");
    EXPECT_EQ(rewrite(MapRemoteRule(id, true, "x", {}, {}, {}, "/next?x=2"), plain).path, "/next?x=2");
    EXPECT_EQ(rewrite(MapRemoteRule(id, true, "x", {}, {}, {}, ""), plain).path, "/a?q=1");
    EXPECT_EQ(rewrite(MapRemoteRule(id, true, "x", {}, "API.Shop.Test", {}, {}), plain).host, "api.shop.test");

    ProxyRuleSet rules;
    rules.mapRemote = {MapRemoteRule(id, false, "shop.test", {}, "disabled", {}, {}), MapRemoteRule(id, true, "", {}, "empty", {}, {}),
                       MapRemoteRule(id, true, "shop.test", {}, "first", {}, {}), MapRemoteRule(id, true, "shop.test", {}, "second", {}, {})};
    ASSERT_TRUE(rules.mapRemoteRule(api));
    EXPECT_EQ(rules.mapRemoteRule(api)->toHost, "first");
    rules.mapRemoteEnabled = false;
    EXPECT_FALSE(rules.mapRemoteRule(api));
}

TEST(ProxyRuleSet, MapLocalPassesOverRulesThatDoNotServeTheClient)
{
    ProxyRuleSet rules;
    rules.mapLocal = {MapLocalRule(UUID::random(), true, "shop.test/api/*", "/this-mac-only", 200, {}, false),
                      MapLocalRule(UUID::random(), true, "shop.test/api/*", "/network", 200, {}, true)};
    EXPECT_EQ(rules.mapLocalRule(api, true)->filePath, "/this-mac-only");
    EXPECT_EQ(rules.mapLocalRule(api, false)->filePath, "/network");
    rules.mapLocalEnabled = false;
    EXPECT_FALSE(rules.mapLocalRule(api, true));
}

TEST(ProxyRuleSet, TheFirstMatchingBreakpointDecidesBothPauses)
{
    ProxyRuleSet rules;
    rules.breakpoints = {BreakpointRule(UUID::random(), true, "shop.test", "POST", true, true),
                         BreakpointRule(UUID::random(), true, "shop.test", "get", false, true),
                         BreakpointRule(UUID::random(), true, "shop.test", std::nullopt, true, false)};
    const auto* get = rules.breakpointRule(api, "GET");
    ASSERT_TRUE(get);
    EXPECT_FALSE(get->onRequest);
    EXPECT_TRUE(get->onResponse);
    EXPECT_TRUE(rules.breakpointRule(api, "delete")->onRequest);
    rules.breakpointsEnabled = false;
    EXPECT_FALSE(rules.breakpointRule(api, "GET"));
}

TEST(MapLocalRule, AnswersWithExactlyFourFields)
{
    const MapLocalRule rule(UUID::random(), true, "x", "/srv/index.HTML", 404, "text/plain; charset=utf-8", false);
    EXPECT_EQ(rule.makeResponse("").serialized(),
              "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 0\r\n"
              "X-Zentrol: map-local\r\nCache-Control: no-store\r\n\r\n");
    MapLocalRule derived = rule;
    derived.contentType.reset();
    derived.status = 299;
    const auto head = derived.makeResponse("<p>");
    EXPECT_EQ(head.reason, "");
    EXPECT_EQ(head.headers.firstValue("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(head.headers.firstValue("Content-Length"), "3");
}

TEST(MIMEType, ComesFromTheLastExtension)
{
    for (const auto& [path, type] : std::vector<std::pair<const char*, const char*>>{
             {"photo.JPEG", "image/jpeg"}, {"module.mjs", "text/javascript"}, {"app.wasm", "application/wasm"},
             {"icon.svg", "image/svg+xml"}, {"/a.b/notes", "application/octet-stream"}, {"archive.tar.gz", "application/octet-stream"},
             {"data.csv", "application/octet-stream"}, {"log.txt", "text/plain; charset=utf-8"}, {"x.json", "application/json"}}) {
        EXPECT_EQ(MIMEType::type(path), type) << path;
    }
}

TEST(ProxyRulesFile, ReadsAFileWhoseMapLocalRulesPredateTheNetworkSwitchAsThisMachineOnly)
{
    const auto rules = ProxyRulesFile::read(test::readFile(test::fixturePath("inspector/rules-map-local-without-allowLAN.json")));
    ASSERT_TRUE(rules) << rules.error().message();
    ASSERT_EQ(rules->mapLocal.size(), 2u);
    EXPECT_FALSE(rules->mapLocal[0].allowLAN) << "a file without the key serves no other device";
    EXPECT_FALSE(rules->mapLocal[1].allowLAN);
    EXPECT_EQ(rules->mapLocal[1].status, 404);
    EXPECT_EQ(rules->mapLocal[1].contentType, std::nullopt);
    EXPECT_EQ(rules->mapLocal[1].id.string(), "A2F1C3D4-1111-4222-8333-944455556666");
    EXPECT_EQ(rules->accessMode, AccessListMode::blockList);
    EXPECT_EQ(rules->mapRemote[0].toPort, 8443);
    EXPECT_FALSE(rules->mapRemote[0].toHost);
    EXPECT_FALSE(rules->mapRemoteEnabled);
    EXPECT_EQ(rules->sslProxying[0].host.pattern, "*.shop.test");
    EXPECT_FALSE(rules->mapLocalRule(ProxyTarget("https", "shop.test", 443, "/api/v"), false));
}

TEST(ProxyRulesFile, WritesWhatItReadsAndOnlyThePresentOptionalKeys)
{
    ProxyRuleSet rules;
    rules.sslProxying = {SSLProxyingEntry(UUID::random(), "Shop.test", true)};
    rules.accessMode = AccessListMode::allowList;
    rules.allowList = {URLPattern("shop.test/api/*")};
    rules.mapLocal = {MapLocalRule(UUID::random(), true, "x", "/f", 201, "text/x", true)};
    rules.mapRemote = {MapRemoteRule(UUID::random(), true, "shop.test", {}, {}, 8080, {})};
    rules.breakpoints = {BreakpointRule(UUID::random(), false, "b", "PUT", false, true)};
    rules.mapLocalEnabled = false;
    const std::string text = ProxyRulesFile::write(rules);
    const auto back = ProxyRulesFile::read(text);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, rules);
    const auto json = nlohmann::json::parse(text);
    EXPECT_EQ(json["mapRemote"][0].size(), 4u) << json["mapRemote"][0].dump();
    EXPECT_TRUE(json["mapLocal"][0].contains("allowLAN"));
    EXPECT_EQ(json["sslProxying"][0]["id"], rules.sslProxying[0].id.string());
}

TEST(ProxyRulesFile, RefusesFilesThatBreakTheFormat)
{
    const std::string valid = ProxyRulesFile::write(ProxyRuleSet());
    const auto edited = [&](auto change) {
        auto json = nlohmann::json::parse(valid);
        change(json);
        return json.dump();
    };
    const auto entry = R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","host":{"pattern":"a"},"enabled":true})"_json;
    struct Case {
        const char* name;
        std::string text;
        ProxyRulesFile::Failure failure;
    };
    for (const auto& c : std::vector<Case>{
             {"not JSON", "{", ProxyRulesFile::Failure::notJSON},
             {"a missing switch", edited([](auto& j) { j.erase("mapRemoteEnabled"); }), ProxyRulesFile::Failure::missingKey},
             {"a null list", edited([](auto& j) { j["blockList"] = nullptr; }), ProxyRulesFile::Failure::missingKey},
             {"a switch as text", edited([](auto& j) { j["mapLocalEnabled"] = "yes"; }), ProxyRulesFile::Failure::wrongType},
             {"an unknown mode", edited([](auto& j) { j["accessMode"] = "Off"; }), ProxyRulesFile::Failure::badAccessMode},
             {"a bad id", edited([&](auto& j) { auto e = entry; e["id"] = "x"; j["sslProxying"].push_back(e); }), ProxyRulesFile::Failure::badID},
             {"a fractional status", edited([](auto& j) {
                  j["mapLocal"].push_back(R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","enabled":true,"url":{"pattern":"a"},"filePath":"/f","status":200.5})"_json);
              }), ProxyRulesFile::Failure::wrongType},
             {"an allowLAN as text", edited([](auto& j) {
                  j["mapLocal"].push_back(R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","enabled":true,"url":{"pattern":"a"},"filePath":"/f","status":200,"allowLAN":"true"})"_json);
              }), ProxyRulesFile::Failure::wrongType},
         }) {
        const auto read = ProxyRulesFile::read(c.text);
        ASSERT_FALSE(read) << c.name;
        EXPECT_EQ(read.error().failure, c.failure) << c.name << ": " << read.error().message();
        EXPECT_FALSE(read.error().message().empty());
    }
}

}  // namespace
}  // namespace zentrol

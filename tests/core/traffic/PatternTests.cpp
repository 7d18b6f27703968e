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
             {"api*.shop.test", "api2.shop.test", 443, true}, {"::1", "::1", 8080, true}, {"shop.test", "shop.test", std::nullopt, true}}) {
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
    EXPECT_EQ(URLPattern::hostPart("[::1]:8443/x"), "[::1]:8443");
    EXPECT_EQ(URLPattern::portPart("[::1]:8443/x"), std::nullopt);
    EXPECT_EQ(URLPattern::hostPart("::8080"), "8080");
}

}  // namespace
}  // namespace zentrol

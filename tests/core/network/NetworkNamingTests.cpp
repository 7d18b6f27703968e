#include <gtest/gtest.h>

#include "core/network/NetworkNaming.h"

namespace zentrol {
namespace {

TEST(NetworkNaming, OpaqueNames)
{
    for (const char* name : {"", "   ", "2.1.4", "V2.0.1", "1.2", "1.2.3-beta.1", "10.0+build7", "3F2A9C0E11B7D4E5"})
        EXPECT_TRUE(NetworkNaming::isOpaqueName(name)) << name;
    for (const char* name : {"1..2", "1.", "42", "v", "version", "3F2A9C0E11B7D4E", "3F2A9C0E11B7D4EZ", "node"})
        EXPECT_FALSE(NetworkNaming::isOpaqueName(name)) << name;
}

TEST(NetworkNaming, DisplayNames)
{
    const struct {
        const char* name;
        std::optional<std::string> path;
        const char* shown;
    } cases[] = {
        {"node", "/usr/local/bin/2.1.4/node", "node"},
        {"2.1.4", "/Users/me/.local/share/tool/versions/2.1.4", "tool"},
        {"1.0", "/Applications/Some App.app/Contents/MacOS/1.0", "Some App"},
        {"1.2", "/Users/me/.cache/1.2", "cache"},
        {"7.0", "/opt/homebrew/bin/7.0", "7.0"},
        {"0.9.1", "tool/0.9.1", "0.9.1"},
        {"", std::nullopt, ""},
        {"1.0", "/", "1.0"},
        {"3F2A9C0E11B7D4E5", "/srv/3.1/builder/0123456789abcdef0123/3F2A9C0E11B7D4E5", "builder"},
    };
    for (const auto& c : cases) EXPECT_EQ(NetworkNaming::displayName(c.name, c.path), c.shown) << c.name;
}

TEST(NetworkNaming, SiteKeys)
{
    const struct {
        const char* host;
        const char* site;
    } cases[] = {
        {"Node7.Shop.Alpha.", "shop.alpha"},   {"p.q.shop-alpha.co.uk", "shop-alpha.co.uk"},
        {"shop-alpha.co.uk", "shop-alpha.co.uk"}, {"shop.alpha", "shop.alpha"},
        {"localhost", "localhost"},            {"10.0.0.1", "10.0.0.1"},
        {"fe80::1", "fe80::1"},                {"1.2.3.4.5", "1.2.3.4.5"},
        {"123.shop.alpha", "shop.alpha"},      {"p..q.shop.alpha", "shop.alpha"},
        {" . ", ""},                           {"d111.cloudfront.net", "d111.cloudfront.net"},
        {"a.b.user.github.io", "user.github.io"},
    };
    for (const auto& c : cases) EXPECT_EQ(NetworkNaming::siteKey(c.host), c.site) << c.host;
    EXPECT_EQ(NetworkNaming::multiLabelSuffixes().size(), 29u);
    EXPECT_EQ(NetworkNaming::genericPathComponents().size(), 33u);
}

}  // namespace
}  // namespace zentrol

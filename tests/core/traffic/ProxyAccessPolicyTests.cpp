#include <gtest/gtest.h>

#include "core/traffic/ProxyAccessPolicy.h"

namespace zentrol {
namespace {

using Policy = ProxyAccessPolicy;

TEST(ProxyAccessPolicy, ReadsIPv4AndIPv6Addresses)
{
    const auto bytes = [](std::string_view text) {
        const auto a = Policy::parseAddress(text);
        return a ? std::vector<uint8_t>(a->bytes.begin(), a->bytes.begin() + a->size) : std::vector<uint8_t>{};
    };
    EXPECT_EQ(bytes("010.0.0.1"), (std::vector<uint8_t>{10, 0, 0, 1}));
    EXPECT_EQ(bytes("::ffff:1.2.3.4"), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(bytes("0000:0000:0000:0000:0000:ffff:255.255.255.255"), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(bytes("::1.2.3.4").size(), 16u) << "not IPv4-mapped";
    EXPECT_EQ(bytes(" [fe80::1%en0] ").size(), 16u);
    EXPECT_EQ(bytes("1::").size(), 16u);
    EXPECT_EQ(bytes("::").size(), 16u);
    EXPECT_EQ(bytes("+1::-0").size(), 16u) << "group digits read as the platform reads them";
    for (const char* bad : {"1.2.3", "1.2.3.4.5", "1..2.3", "1.2.3.256", "1.2.3.0001", "1:2:3:4:5:6:7::8", "1:::2", ":1",
                            "12345::", "-1::", "localhost", "", "1:2:3:4:5:6:7", "::1.2.3", "0000:0000:0000:0000:0000:ffff:255.255.255.2555"})
        EXPECT_FALSE(Policy::parseAddress(bad)) << bad;
}

TEST(ProxyAccessPolicy, AdmitsLoopbackClientsAndPrivateOnesWhenAllowed)
{
    for (const char* loopback : {"127.8.9.10", "::1", "[::1]", "::ffff:127.0.0.1", "::ffff:7f00:1"}) {
        EXPECT_TRUE(Policy::isLoopbackClient(loopback)) << loopback;
        EXPECT_TRUE(Policy::isAllowedClient(loopback, false)) << loopback;
    }
    EXPECT_FALSE(Policy::isAllowedClient("localhost", true));
    EXPECT_FALSE(Policy::isLoopbackClient("localhost"));
    for (const char* lan : {"10.1.2.3", "100.64.0.1", "169.254.1.1", "172.16.0.1", "192.168.1.1", "fd00::1", "fe80::1%en0"}) {
        EXPECT_TRUE(Policy::isAllowedClient(lan, true)) << lan;
        EXPECT_FALSE(Policy::isAllowedClient(lan, false)) << lan;
    }
    for (const char* outside : {"fec0::1", "100.128.0.1", "172.32.0.1", "0.0.0.0", "::", "8.8.8.8", "::1.2.3.4"})
        EXPECT_FALSE(Policy::isAllowedClient(outside, true)) << outside;
}

TEST(ProxyAccessPolicy, KnowsWhichDestinationsAreThisMachine)
{
    for (const char* local : {"LOCALHOST.", "api.localhost", "[::]", "0.0.0.0", "127.0.0.1", "", "::ffff:0.0.0.0", "127.0.0.1..", "[::1]"})
        EXPECT_TRUE(Policy::isLocalTarget(local)) << local;
    for (const char* remote : {"localhost.example", "example.com", "10.0.0.1", "mylocalhost"})
        EXPECT_FALSE(Policy::isLocalTarget(remote)) << remote;
    EXPECT_TRUE(Policy::mayReach("127.0.0.1", true));
    EXPECT_FALSE(Policy::mayReach("127.0.0.1", false));
    EXPECT_TRUE(Policy::mayReach("example.com", false));
}

}  // namespace
}  // namespace zentrol

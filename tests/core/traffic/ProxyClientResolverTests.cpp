#include <gtest/gtest.h>

#include "core/traffic/ProxyClientResolver.h"

namespace zentrol {
namespace {

NetworkConnection connection(int32_t pid, uint16_t localPort, std::optional<NetworkEndpoint> remote)
{
    NetworkConnection c;
    c.pid = pid;
    c.local = {"127.0.0.1", localPort};
    c.remote = std::move(remote);
    return c;
}

TEST(ProxyClientResolver, FindsTheSocketWhosePeerIsTheProxy)
{
    const std::vector<NetworkConnection> list{
        connection(900, 9093, NetworkEndpoint{"127.0.0.1", 54321}),  // the proxy's own side
        connection(812, 54321, NetworkEndpoint{"127.0.0.1", 9093}),
        connection(813, 54321, NetworkEndpoint{"127.0.0.1", 9093}),
    };
    EXPECT_EQ(ProxyClientResolver::pid(54321, 9093, list, 900), 812);
    EXPECT_EQ(ProxyClientResolver::pid(54321, 9093, list, 812), 813);
    EXPECT_EQ(ProxyClientResolver::pid(54321, 9093, {list[0]}, 1), std::nullopt);
    EXPECT_EQ(ProxyClientResolver::pid(54321, 9093, {}, 1), std::nullopt);
}

TEST(ProxyClientResolver, AcceptsOnlyLoopbackPeers)
{
    for (const auto& [address, qualifies] : std::vector<std::pair<std::string, bool>>{
             {"127.0.0.2", true}, {"::1", true}, {"LOCALHOST", true}, {"::ffff:127.0.0.1", true}, {"::1%lo0", true},
             {"192.168.1.10", false}, {"fe80::1%lo0", false}}) {
        const auto pid = ProxyClientResolver::pid(5, 9093, {connection(1, 5, NetworkEndpoint{address, 9093})}, 0);
        EXPECT_EQ(pid.has_value(), qualifies) << address;
    }
    EXPECT_FALSE(ProxyClientResolver::pid(5, 9093, {connection(1, 5, std::nullopt)}, 0));
    EXPECT_FALSE(ProxyClientResolver::pid(5, 9093, {connection(1, 5, NetworkEndpoint{"127.0.0.1", std::nullopt})}, 0));
}

}  // namespace
}  // namespace zentrol

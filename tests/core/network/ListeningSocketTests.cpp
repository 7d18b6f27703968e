#include <gtest/gtest.h>

#include <unordered_set>

#include "core/network/ports/ListeningSocket.h"

namespace zentrol {
namespace {

ListeningSocket tcp(int32_t pid, uint16_t port, std::string address, bool v6 = false, std::string name = "node")
{
    return {pid, std::move(name), port, SocketProtocol::tcp, std::move(address), v6};
}

ListeningSocket udp(int32_t pid, uint16_t port, std::string address)
{
    return {pid, "mDNSResponder", port, SocketProtocol::udp, std::move(address), false};
}

TEST(ListeningSocket, DerivedTexts)
{
    EXPECT_EQ(tcp(812, 5432, "127.0.0.1").id(), "812-TCP-127.0.0.1-5432");
    EXPECT_EQ(tcp(1, 3000, "*").endpointText(), "*:3000");
    EXPECT_EQ(tcp(1, 3000, "*", true).endpointText(), "*:3000");
    EXPECT_EQ(tcp(1, 5432, "127.0.0.1").endpointText(), "127.0.0.1:5432");
    EXPECT_EQ(tcp(1, 8080, "::1", true).endpointText(), "[::1]:8080");
    EXPECT_EQ(tcp(1, 3000, "127.0.0.1").browserURL(), "http://localhost:3000");
    EXPECT_EQ(udp(1, 5353, "*").browserURL(), std::nullopt);
    EXPECT_EQ(fromRawValue<SocketProtocol>("UDP"), SocketProtocol::udp);
    EXPECT_EQ(fromRawValue<SocketProtocol>("tcp"), std::nullopt);

    const std::unordered_set<ListeningSocket, ListeningSocketHash> set{tcp(1, 80, "*"), tcp(1, 80, "*"),
                                                                       tcp(1, 80, "*", true)};
    EXPECT_EQ(set.size(), 2u);
}

TEST(ListeningSocket, LoopbackMeansThisMachineOnly)
{
    for (const char* a : {"127.0.0.1", "::1", "127.0.0.53"}) EXPECT_TRUE(tcp(1, 1, a).isLoopback()) << a;
    for (const char* a : {"0.0.0.0", "::", "*", "10.0.0.5"}) EXPECT_FALSE(tcp(1, 1, a).isLoopback()) << a;
}

TEST(ListeningSocket, DeduplicationKeepsOneWildcardCopy)
{
    EXPECT_TRUE(ListeningSocket::deduplicated({}).empty());
    EXPECT_EQ(ListeningSocket::deduplicated({tcp(500, 3000, "::")}).size(), 1u);

    auto out = ListeningSocket::deduplicated({tcp(500, 3000, "::", true), tcp(500, 3000, "*")});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].address, "*");

    out = ListeningSocket::deduplicated({tcp(500, 3000, "::", true), tcp(500, 3000, "0.0.0.0")});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].address, "0.0.0.0");

    out = ListeningSocket::deduplicated({tcp(500, 3000, "*", false, "v4"), tcp(500, 3000, "*", true, "v6")});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(out[0].isIPv6);
    EXPECT_EQ(out[0].processName, "v4");

    out = ListeningSocket::deduplicated({tcp(500, 3000, "::1", true), tcp(500, 3000, "127.0.0.1")});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].address, "127.0.0.1");
}

TEST(ListeningSocket, OrderIsPortThenTCPThenPidThenAddress)
{
    const auto out = ListeningSocket::deduplicated(
        {tcp(9, 8080, "*"), udp(7, 53, "*"), tcp(7, 53, "*"), tcp(200, 80, "*"), tcp(100, 80, "*"), tcp(1, 22, "*")});
    std::vector<std::string> ids;
    for (const auto& s : out) ids.push_back(s.id());
    EXPECT_EQ(ids, (std::vector<std::string>{"1-TCP-*-22", "7-TCP-*-53", "7-UDP-*-53", "100-TCP-*-80", "200-TCP-*-80",
                                             "9-TCP-*-8080"}));
}

TEST(PortQuery, ReadsLooselyTypedPorts)
{
    const std::vector<std::pair<std::string, std::optional<uint16_t>>> cases = {
        {"3000", 3000},
        {" 3000 ", 3000},
        {":5432", 5432},
        {"port 8080", 8080},
        {"PORT 80", 80},
        {"localhost:3000", 3000},
        {"http://localhost:3000/", 3000},
        {"127.0.0.1:8080", 8080},
        {"0", std::nullopt},
        {"65535", 65535},
        {"65536", std::nullopt},
        {"70000", std::nullopt},
        {"node", std::nullopt},
        {"node 3000", std::nullopt},
        {"3000-3005", std::nullopt},
        {std::string(20, '9'), std::nullopt},
        {"", std::nullopt},
        {"\xEF\xBC\x93\xEF\xBC\x90", std::nullopt},  // full-width digits are no ASCII run
    };
    for (const auto& [text, port] : cases) EXPECT_EQ(PortQuery::parse(text), port) << text;
}

TEST(PortIndex, SearchFallsBackFromPortToPrefixToName)
{
    const std::vector<ListeningSocket> list = {tcp(1, 3000, "*", false, "node"),
                                               tcp(2, 30080, "*", false, "Café-server"),
                                               tcp(3, 6379, "127.0.0.1", false, "redis-server"),
                                               tcp(4, 80, "*", false, "nginx"), tcp(5, 8080, "*", false, "java")};
    const auto pids = [&](std::string_view q) {
        std::vector<int32_t> out;
        for (const auto& s : PortIndex::search(q, list)) out.push_back(s.pid);
        return out;
    };
    EXPECT_EQ(pids(""), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(pids(" \t "), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(pids("NODE"), (std::vector<int32_t>{1}));
    EXPECT_EQ(pids("3000"), (std::vector<int32_t>{1}));
    EXPECT_EQ(pids("300"), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(pids(":80"), (std::vector<int32_t>{4}));
    EXPECT_EQ(pids("80"), (std::vector<int32_t>{4}));
    EXPECT_EQ(pids("redis"), (std::vector<int32_t>{3}));
    EXPECT_EQ(pids("cafe"), (std::vector<int32_t>{2}));
    EXPECT_EQ(pids(":5432"), (std::vector<int32_t>{}));
    EXPECT_EQ(pids("localhost:3001"), (std::vector<int32_t>{}));
    EXPECT_EQ(PortIndex::sockets(8080, list).size(), 1u);
}

}  // namespace
}  // namespace zentrol

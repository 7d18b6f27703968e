// lsof's field output and the pauses between reads of the connection list.
#include <gtest/gtest.h>

#include "core/network/LsofConnectionParser.h"
#include "core/network/NettopConnectionParser.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

std::vector<NetworkConnection> parse(std::initializer_list<std::string_view> lines)
{
    std::string text;
    for (const auto line : lines) text += std::string(line) + "\n";
    return LsofConnectionParser::parse(text);
}

TEST(LsofConnectionParser, TheFixtureMatchesNettopsReadingWithoutCounters)
{
    const auto connections = LsofConnectionParser::parse(test::readFile(test::fixturePath("network/lsof-connections-macos.txt")));
    ASSERT_EQ(connections.size(), 3u);

    const auto& curl = connections[0];
    const auto fromNettop =
        NettopConnectionParser::parse(test::readFile(test::fixturePath("network/nettop-connections-macos.csv")))[0];
    EXPECT_EQ(curl.id(), fromNettop.id());
    EXPECT_EQ(curl.processName, "curl");
    EXPECT_EQ(curl.ipVersion, 4);
    EXPECT_EQ(curl.state, ConnectionState::established);
    EXPECT_EQ(curl.bytesIn, 0u);
    EXPECT_EQ(curl.bytesOut, 0u);
    EXPECT_EQ(curl.interface, std::nullopt);
    EXPECT_EQ(curl.rttMs, std::nullopt);

    EXPECT_EQ(connections[1].proto, TransportProtocol::udp);
    EXPECT_EQ(connections[1].ipVersion, 6);
    EXPECT_EQ(connections[1].local, (NetworkEndpoint{"fe80::1%en0", 5353}));
    EXPECT_EQ(connections[1].state, ConnectionState::none);
    EXPECT_FALSE(connections[1].state == ConnectionState::listen);

    EXPECT_EQ(connections[2].local, (NetworkEndpoint{"*", 8080}));
    EXPECT_EQ(connections[2].remote, std::nullopt);
    EXPECT_EQ(connections[2].state, ConnectionState::listen);
    EXPECT_EQ(connections[2].processName, "mDNSResponder");
}

TEST(LsofConnectionParser, StatesProtocolsAndRemotes)
{
    const auto one = [](std::string_view protocol, std::string_view name, std::optional<std::string_view> state) {
        std::string text = "p1\ncx\nf3\nP" + std::string(protocol) + "\nn" + std::string(name) + "\n";
        if (state) text += "T" + std::string(*state) + "\n";
        const auto c = LsofConnectionParser::parse(text);
        return c.empty() ? std::optional<NetworkConnection>() : c[0];
    };
    EXPECT_EQ(one("TCP", "*:8080", "ST=LISTEN")->state, ConnectionState::listen);
    EXPECT_EQ(one("TCP", "*:8080", "ST=CLOSED")->state, ConnectionState::closed);
    EXPECT_EQ(one("TCP", "*:8080", "ST=")->state, ConnectionState::listen);
    EXPECT_EQ(one("TCP", "1.2.3.4:5->6.7.8.9:10", "ST=SYN_SENT")->state, ConnectionState::synSent);
    EXPECT_EQ(one("TCP", "1.2.3.4:5->6.7.8.9:10", "QR=0")->state, ConnectionState::none);
    EXPECT_EQ(one("UDP", "10.0.0.2:61000->142.250.1.1:443", std::nullopt)->proto, TransportProtocol::quic);
    EXPECT_EQ(one("UDP", "*:443", std::nullopt)->proto, TransportProtocol::udp);
    EXPECT_EQ(one("UDP", "*:*->*:*", std::nullopt)->remote, (NetworkEndpoint{"*", std::nullopt}));
    EXPECT_EQ(one("TCP", "1.2.3.4:5->nowhere", std::nullopt)->remote, std::nullopt);
    EXPECT_EQ(one("ICMP", "*:*", std::nullopt), std::nullopt);
    EXPECT_EQ(one("TCP", "no.endpoint", std::nullopt), std::nullopt);
}

TEST(LsofConnectionParser, ProcessAndFileBlocks)
{
    // Duplicate files of one process give one connection.
    EXPECT_EQ(parse({"p1", "cx", "f3", "PTCP", "n*:80", "f4", "PTCP", "n*:80"}).size(), 1u);
    // A late "c" renames nothing already flushed; "p" clears the command.
    auto c = parse({"p1", "cfirst", "f3", "PTCP", "n*:80", "f4", "PTCP", "n*:81", "csecond", "p2", "f3", "PTCP", "n*:82"});
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].processName, "first");
    EXPECT_EQ(c[1].processName, "second");
    EXPECT_EQ(c[2].processName, "");
    // File lines before any "f" are ignored; a bad pid silences its block.
    c = parse({"p1", "PTCP", "n*:80", "pabc", "f3", "PTCP", "n*:81", "p2", "f3", "PTCP", "n*:82"});
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].pid, 2);
    EXPECT_TRUE(parse({"f3", "PTCP", "n*:80"}).empty());
    EXPECT_TRUE(LsofConnectionParser::parse("").empty());
    EXPECT_EQ(LsofConnectionParser::arguments(), (std::vector<std::string>{"-nP", "-i", "-F", "pcftPTn"}));
}

TEST(ConnectionsRefreshPolicy, Intervals)
{
    EXPECT_EQ(ConnectionsRefreshPolicy::interval(true), 5.0);
    EXPECT_EQ(ConnectionsRefreshPolicy::interval(false), 3.0);
    EXPECT_EQ(ConnectionsRefreshPolicy::slowInterval, 10.0);
}

}  // namespace
}  // namespace zentrol

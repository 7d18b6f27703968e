// Endpoints, states and connections as the nettop and lsof readers share them.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/network/NetworkConnection.h"

namespace zentrol {
namespace {

using Endpoint = std::optional<NetworkEndpoint>;

Endpoint ep(std::string address, std::optional<uint16_t> port = std::nullopt)
{
    return NetworkEndpoint{std::move(address), port};
}

TEST(NetworkEndpoint, ParsesTheFormsThatNettopAndLsofPrint)
{
    const struct {
        const char* text;
        Endpoint expected;
    } cases[] = {
        {"192.168.1.5.443", ep("192.168.1.5", 443)},
        {"*.*", ep("*")},
        {"*:*", ep("*")},
        {"*", ep("*")},
        {"*.443", ep("*", 443)},
        {"192.168.1.5", std::nullopt},
        {"a.b.c.d.80", ep("a.b.c.d", 80)},
        {"localhost:8080", ep("localhost", 8080)},
        {":80", std::nullopt},
        {"localhost:65536", std::nullopt},
        {"localhost:", std::nullopt},
        {"[::1]:8080", ep("::1", 8080)},
        {"[fe80::1%lo0].22", ep("fe80::1%lo0", 22)},
        {"[::]", ep("::")},
        {"[::1]:*", ep("::1")},
        {"[::1", std::nullopt},
        {"[::1]x80", std::nullopt},
        {"[::1]:", std::nullopt},
        {"fe80::1%en0.5353", ep("fe80::1%en0", 5353)},
        {"2001:db8::1", ep("2001:db8::1")},
        {"::ffff:192.168.1.1.80", ep("::ffff:192.168.1.1", 80)},
        {"::ffff:192.168.1.1", ep("::ffff:192.168.1.1")},
        {"::.443", ep("::", 443)},
        {"fe80::1_x.80", ep("fe80::1_x.80")},
        {"2001:db8::1.http", ep("2001:db8::1.http")},
        {" \t10.0.0.1.22 ", ep("10.0.0.1", 22)},
        {" \t ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(NetworkEndpoint::parse(c.text), c.expected) << c.text;

    using Kind = NetworkEndpoint::PortText::Kind;
    EXPECT_EQ(NetworkEndpoint::parsePort("*").kind, Kind::wildcard);
    EXPECT_EQ(NetworkEndpoint::parsePort("65535").port, 65535);
    EXPECT_EQ(NetworkEndpoint::parsePort("").kind, Kind::invalid);
    EXPECT_EQ(NetworkEndpoint::parsePort("8O").kind, Kind::invalid);
}

TEST(NetworkEndpoint, AddressTestsAndPrinting)
{
    EXPECT_EQ(NetworkEndpoint({"::1", 443}).description(), "[::1]:443");
    EXPECT_EQ(NetworkEndpoint({"*", std::nullopt}).description(), "*:*");
    EXPECT_EQ(NetworkEndpoint({"fe80::1%en0", 22}).description(), "[fe80::1%en0]:22");
    EXPECT_EQ(NetworkEndpoint({"10.0.0.5", 443}).description(), "10.0.0.5:443");
    EXPECT_EQ(NetworkEndpoint({"fe80::1%en0", 22}).addressWithoutZone(), "fe80::1");

    const struct {
        const char* address;
        bool local;
    } local[] = {{"100.64.0.1", true},  {"100.128.0.1", false}, {"172.31.255.1", true}, {"172.32.0.1", false},
                 {"169.254.1.1", true}, {"fd00::1", true},      {"fdserver", false},    {"FE80::1%en0", true},
                 {"127.0.0.1", true},   {"10.1.2.3", true},     {"192.168.0.9", true},  {"8.8.8.8", false}};
    for (const auto& c : local) EXPECT_EQ(NetworkEndpoint({c.address, 1}).isLocalNetwork(), c.local) << c.address;

    for (const char* a : {"::ffff:127.0.0.1", "LOCALHOST", "::1%lo0", "127.9.9.9"})
        EXPECT_TRUE(NetworkEndpoint({a, 1}).isLoopback()) << a;
    EXPECT_FALSE(NetworkEndpoint({"128.0.0.1", 1}).isLoopback());

    for (const char* a : {"", "::", "*", "0.0.0.0"}) EXPECT_TRUE(NetworkEndpoint({a, 1}).isWildcardAddress()) << a;
    EXPECT_FALSE(NetworkEndpoint({"::0", 1}).isWildcardAddress());
}

TEST(NetworkEndpoint, OrderAndStoredForm)
{
    const NetworkEndpoint absent{"10.0.0.1", std::nullopt}, zero{"10.0.0.1", 0}, one{"10.0.0.1", 1};
    EXPECT_TRUE(absent < one);
    EXPECT_FALSE(absent < zero);
    EXPECT_FALSE(zero < absent);
    EXPECT_NE(absent, zero);
    EXPECT_TRUE(NetworkEndpoint({"10.0.0.10", 1}) < NetworkEndpoint({"10.0.0.9", 1}));

    EXPECT_EQ(nlohmann::json(one).dump(), R"({"address":"10.0.0.1","port":1})");
    EXPECT_EQ(nlohmann::json(absent).dump(), R"({"address":"10.0.0.1"})");
    EXPECT_EQ(nlohmann::json::parse(R"({"address":"::1"})").get<NetworkEndpoint>(), (NetworkEndpoint{"::1", std::nullopt}));
    EXPECT_THROW(nlohmann::json::parse(R"({"address":"::1","port":70000})").get<NetworkEndpoint>(), nlohmann::json::exception);
    EXPECT_THROW(nlohmann::json::parse(R"({"port":1})").get<NetworkEndpoint>(), nlohmann::json::exception);

    const ConnectionKey key{812, TransportProtocol::quic, {"10.0.0.2", 61000}, std::nullopt};
    const auto json = nlohmann::json(key);
    EXPECT_EQ(json.dump(), R"({"local":{"address":"10.0.0.2","port":61000},"pid":812,"proto":"quic"})");
    EXPECT_EQ(json.get<ConnectionKey>(), key);
}

TEST(ConnectionState, WordsTitlesAndClosing)
{
    const struct {
        std::optional<std::string_view> word;
        ConnectionState state;
    } cases[] = {{"SYN_RCVD", ConnectionState::synReceived}, {"Listening", ConnectionState::listen},
                 {"BOUND", ConnectionState::none},           {std::nullopt, ConnectionState::none},
                 {"", ConnectionState::none},                {"FIN_WAIT_1", ConnectionState::finWait1},
                 {"Close Wait", ConnectionState::closeWait}, {"ESTABLISHED", ConnectionState::established},
                 {"TimeWait", ConnectionState::timeWait},    {"SYN_SENT", ConnectionState::synSent}};
    for (const auto& c : cases) EXPECT_EQ(parseConnectionState(c.word), c.state) << c.word.value_or("(absent)");

    EXPECT_EQ(title(ConnectionState::synSent), "SYN sent");
    EXPECT_EQ(title(ConnectionState::lastAck), "Last ACK");
    EXPECT_EQ(title(ConnectionState::none), "—");
    EXPECT_EQ(std::count_if(EnumCases<ConnectionState>::all.begin(), EnumCases<ConnectionState>::all.end(), isClosing), 7);
    EXPECT_FALSE(isClosing(ConnectionState::established));
    EXPECT_TRUE(isClosing(ConnectionState::closed));
    EXPECT_EQ(fromRawValue<ConnectionState>("finWait2"), ConnectionState::finWait2);
}

TEST(NetworkConnection, ListeningPeerAndIdentity)
{
    NetworkConnection c;
    c.proto = TransportProtocol::tcp;
    c.state = ConnectionState::established;
    c.local = {"10.0.0.2", 5000};
    EXPECT_FALSE(c.isListening());

    c.proto = TransportProtocol::udp;
    c.state = ConnectionState::none;
    c.local = {"*", 5353};
    c.remote = NetworkEndpoint{"*", std::nullopt};
    EXPECT_TRUE(c.isListening());
    EXPECT_FALSE(c.hasRemotePeer());
    EXPECT_EQ(c.remoteAddressKey(), "");

    c.remote = NetworkEndpoint{"8.8.8.8", 53};
    EXPECT_FALSE(c.isListening());
    EXPECT_TRUE(c.hasRemotePeer());

    NetworkConnection later = c;
    later.bytesIn = 500;
    later.rttMs = 3;
    EXPECT_EQ(later.id(), c.id());
    EXPECT_NE(later, c);

    NetworkConnection zero = c, negativeZero = c;
    zero.rttMs = 0.0;
    negativeZero.rttMs = -0.0;
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(NetworkConnectionHash()(zero), NetworkConnectionHash()(negativeZero));
}

}  // namespace
}  // namespace zentrol

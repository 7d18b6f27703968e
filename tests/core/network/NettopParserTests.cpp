// nettop's CSV per socket and per process.
#include <gtest/gtest.h>

#include "core/network/NettopConnectionParser.h"
#include "core/network/NettopParser.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

std::string nettopParserFixture(const std::string& name) { return test::readFile(test::fixturePath("network/" + name)); }

constexpr std::string_view header = "time,,interface,state,bytes_in,bytes_out,rtt_avg\n";

TEST(NettopConnectionParser, TheFixtureRowByRow)
{
    const auto connections = NettopConnectionParser::parse(nettopParserFixture("nettop-connections-macos.csv"));
    ASSERT_EQ(connections.size(), 4u);

    const auto& curl = connections[0];
    EXPECT_EQ(curl.pid, 812);
    EXPECT_EQ(curl.processName, "curl");
    EXPECT_EQ(curl.proto, TransportProtocol::tcp);
    EXPECT_EQ(curl.ipVersion, 4);
    EXPECT_EQ(curl.local, (NetworkEndpoint{"192.168.1.20", 52000}));
    EXPECT_EQ(curl.remote, (NetworkEndpoint{"17.1.2.3", 443}));
    EXPECT_EQ(curl.state, ConnectionState::established);
    EXPECT_EQ(curl.interface, "en0");
    EXPECT_EQ(curl.bytesIn, 1200u);
    EXPECT_EQ(curl.bytesOut, 340u);
    EXPECT_EQ(curl.rttMs, 24.5);

    const auto& mdns = connections[1];
    EXPECT_EQ(mdns.pid, 301);
    EXPECT_EQ(mdns.local, (NetworkEndpoint{"*", 5353}));
    EXPECT_EQ(mdns.remote, std::nullopt);
    EXPECT_EQ(mdns.proto, TransportProtocol::udp);
    EXPECT_EQ(mdns.state, ConnectionState::none);
    EXPECT_EQ(mdns.rttMs, std::nullopt);

    EXPECT_EQ(connections[2].proto, TransportProtocol::quic);
    EXPECT_EQ(connections[2].ipVersion, 6);
    EXPECT_EQ(connections[2].local, (NetworkEndpoint{"fe80::1%en0", 55000}));
    EXPECT_EQ(connections[3].state, ConnectionState::closeWait);
    EXPECT_EQ(connections[3].rttMs, 1200);
}

TEST(NettopConnectionParser, HeadersDecideTheNameColumnAndClearTheProcess)
{
    EXPECT_TRUE(NettopConnectionParser::parse("").empty());
    EXPECT_TRUE(NettopConnectionParser::parse("x,curl.1,1\nx,tcp4 1.2.3.4.5<->5.6.7.8.9,2\n").empty());

    const std::string row = "10:00:00.1,tcp4 192.168.1.20.52000<->17.1.2.3.443,en0,Established,1200,340,24.5 ms\n";
    EXPECT_TRUE(NettopConnectionParser::parse(std::string(header) + row).empty()) << "no process row yet";
    EXPECT_TRUE(NettopConnectionParser::parse(std::string(header) + "t,curl.812\n" + std::string(header) + row).empty());
    EXPECT_EQ(NettopConnectionParser::parse(std::string(header) + "t,curl.812\n" + row).size(), 1u);

    // Every title known: the name is in column 0, which is also bytes_in.
    auto c = NettopConnectionParser::parse("bytes_in,bytes_out\ncurl.5,1\ntcp4 1.2.3.4.5<->5.6.7.8.9,7,8\n");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].bytesIn, 0u);
    EXPECT_EQ(c[0].bytesOut, 7u);
    // "Name" is not a known title; "Time" is, once lower-cased.
    c = NettopConnectionParser::parse("Time,Name,bytes_in\nt,curl.5,1\nt,tcp4 1.2.3.4.5<->5.6.7.8.9,9\n");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].pid, 5);
    EXPECT_EQ(c[0].bytesIn, 9u);
}

TEST(NettopConnectionParser, NameFieldsThatAreNeitherSocketNorProcess)
{
    const std::string sock = "t,tcp4 10.0.0.1.1<->10.0.0.2.2,,,1,1,\n";
    // Skipped rows leave the current process in place.
    for (const char* name : {"tcp4", "icmp4 *<->*", "kernel_task.-1", "name."}) {
        const auto c = NettopConnectionParser::parse(std::string(header) + "t,curl.812\nt," + name + "\n" + sock);
        ASSERT_EQ(c.size(), 1u) << name;
        EXPECT_EQ(c[0].pid, 812) << name;
    }
    // Not a descriptor, but a process named "icmp4 1.2.3.4.0<->5.6.7.8" with pid 0.
    auto c = NettopConnectionParser::parse(std::string(header) + "t,curl.812\nt,icmp4 1.2.3.4.0<->5.6.7.8.0\n" + sock);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].pid, 0);
    EXPECT_EQ(c[0].processName, "icmp4 1.2.3.4.0<->5.6.7.8");

    c = NettopConnectionParser::parse(std::string(header) + "t,my.tool.app.4312\n" + sock + sock);
    ASSERT_EQ(c.size(), 1u) << "one row per key";
    EXPECT_EQ(c[0].processName, "my.tool.app");
    EXPECT_EQ(c[0].pid, 4312);
}

TEST(NettopConnectionParser, CountersRoundTripsAndBlankFields)
{
    const auto bytesIn = [](const std::string& field) {
        const auto c = NettopConnectionParser::parse(std::string(header) + "t,a.1\nt,tcp4 1.2.3.4.5<->5.6.7.8.9,  ,,"
                                                     + field + ",0,\n");
        return c.empty() ? std::optional<NetworkConnection>() : c[0];
    };
    for (const char* f : {"", "abc", "-5", "18446744073709551616"}) EXPECT_EQ(bytesIn(f)->bytesIn, 0u) << f;
    EXPECT_EQ(bytesIn("18446744073709551615")->bytesIn, 18446744073709551615ull);
    EXPECT_EQ(bytesIn("0")->interface, std::nullopt) << "a field of spaces is empty";

    const struct {
        const char* text;
        std::optional<double> ms;
    } rtts[] = {{"12.5 ms", 12.5}, {"1.2 s", 1200}, {"800 us", 0.8}, {"800 µs", 0.8}, {"7", 7},
                {"fast", std::nullopt}, {"12.5 ns", 12.5}, {"", std::nullopt}, {"+3", 3}, {"+-3", std::nullopt}};
    for (const auto& r : rtts) EXPECT_EQ(NettopConnectionParser::parseRTT(r.text), r.ms) << r.text;

    EXPECT_EQ(NettopConnectionParser::parseDescriptor("udp46 *.5353<->*.*")->ipVersion, 6);
    EXPECT_EQ(NettopConnectionParser::parseDescriptor("TCP4 *.80<->*.*")->proto, TransportProtocol::tcp);
    EXPECT_EQ(NettopConnectionParser::parseDescriptor("tcp4 nowhere<->1.2.3.4.5"), std::nullopt);
    EXPECT_EQ(NettopConnectionParser::parseDescriptor("tcp4 1.2.3.4.5<->nowhere")->remote, std::nullopt);
    EXPECT_EQ(NettopConnectionParser::arguments(),
              (std::vector<std::string>{"-L", "1", "-n", "-x", "-J", "interface,state,bytes_in,bytes_out,rtt_avg"}));
}

TEST(NettopParser, ProcessCountersFromTheFixture)
{
    const auto records = NettopParser::parse(nettopParserFixture("nettop-processes-macos.csv"));
    EXPECT_EQ(records, (std::vector<ProcessNetworkCounters>{
                           {512, "Safari", 105, 21}, {812, "net.demo.Agent", 7, 0}, {0, "kernel_task", 0, 0}}));
    EXPECT_EQ(NettopParser::arguments(),
              (std::vector<std::string>{"-P", "-L", "1", "-x", "-n", "-J", "bytes_in,bytes_out"}));
}

TEST(NettopParser, HeaderColumnsAndRows)
{
    const auto parse = [](std::string_view text) { return NettopParser::parse(text); };
    // Column 0 as the process column: empty text is not a known word.
    EXPECT_EQ(parse(",bytes_in,bytes_out,\na.7,1,2,\n"), (std::vector<ProcessNetworkCounters>{{7, "a", 1, 2}}));
    EXPECT_EQ(parse("time,,bytes_in,bytes_out,\nt,a.7,1,2,\n"), (std::vector<ProcessNetworkCounters>{{7, "a", 1, 2}}));
    EXPECT_EQ(parse("Time,Interface,bytes_in,bytes_out\na.7,x,1,2\n"),
              (std::vector<ProcessNetworkCounters>{{7, "a", 1, 2}}));
    EXPECT_EQ(parse("Time,Interface,bytes_in,bytes_out,\nt,x,1,2,a.7\n"),
              (std::vector<ProcessNetworkCounters>{{7, "a", 1, 2}}));
    EXPECT_TRUE(parse("p,BYTES_IN,Bytes_Out\na.7,1,2\n").empty());

    const std::string h = "p,bytes_in,bytes_out\n";
    EXPECT_EQ(parse(h + "a.7,1,1\nb.7,2,2\nc.9,0,0\n"),
              (std::vector<ProcessNetworkCounters>{{7, "a", 3, 3}, {9, "c", 0, 0}}));
    EXPECT_TRUE(parse(h + "a.7,,1\na.7,12K,1\na.7,1.5,1\na.7,1\n").empty());
    EXPECT_EQ(parse(h + "a.7,18446744073709551615,0\na.7,2,0\n")[0].bytesIn, 1u);
    EXPECT_EQ(parse(h + "a.7,-0,+4\r\n\r\n")[0], (ProcessNetworkCounters{7, "a", 0, 4}));
    // A second header switches the columns for the rows after it.
    EXPECT_EQ(parse(h + "a.7,1,2\nbytes_out,bytes_in,p\n10,20,b.8\n"),
              (std::vector<ProcessNetworkCounters>{{7, "a", 1, 2}, {8, "b", 20, 10}}));
}

TEST(NettopParser, ProcessNameAndPID)
{
    using P = std::optional<std::pair<std::string, int32_t>>;
    EXPECT_EQ(NettopParser::processNameAndPID("kernel_task.0"), (P{{"kernel_task", 0}}));
    EXPECT_EQ(NettopParser::processNameAndPID("net.demo.Agent.812"), (P{{"net.demo.Agent", 812}}));
    EXPECT_EQ(NettopParser::processNameAndPID("a.+12"), (P{{"a", 12}}));
    for (const char* bad : {"launchd.", ".88", "node.-3", "a.b.c", "nodot", "a.2147483648"})
        EXPECT_EQ(NettopParser::processNameAndPID(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace zentrol

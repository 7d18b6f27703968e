// The interface reading's requests and answers: what is pinged and how,
// what the public-address request may send, and this machine's interfaces.
#include <gtest/gtest.h>

#include <algorithm>

#include "services/InterfaceSnapshotReader.h"
#include "tests/support/TableToolRunner.h"

namespace zentrol {
namespace {

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(InterfaceSnapshotReader, PingsOnlyAHostThatCannotPassForAnOption)
{
    const auto v4 = InterfaceSnapshotReader::pingRequest("192.168.1.1");
    ASSERT_TRUE(v4);
    EXPECT_EQ(v4->path, "/sbin/ping");
    EXPECT_EQ(v4->arguments, PingParser::arguments("192.168.1.1"));
    EXPECT_EQ(v4->timeoutSeconds, 6);

    const auto v6 = InterfaceSnapshotReader::pingRequest("fe80::1%eth0");
    ASSERT_TRUE(v6);
    EXPECT_EQ(v6->path, "/sbin/ping6");
    EXPECT_EQ(v6->arguments, (std::vector<std::string>{"-c", "3", "-i", "1", "fe80::1%eth0"}));

    for (const char* bad : {"-f", "", "host name", "a;rm -rf /", "--help"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(InterfaceSnapshotReader::pingRequest(bad));
    }
}

TEST(InterfaceSnapshotReader, ReadsOnlyAnAddressFromTheEchoAnswer)
{
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"203.0.113.7\n", "203.0.113.7"},
        {"  2001:db8::5 \r\n", "2001:db8::5"},
        {"", std::nullopt},
        {"<html><body>hi</body></html>", std::nullopt},
        {"{\"ip\":\"203.0.113.7\"}", std::nullopt},
    };
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(body);
        EXPECT_EQ(InterfaceSnapshotReader::addressFromAnswer(body), expected);
    }
}

TEST(InterfaceSnapshotReader, AsksThePublicAddressDirectlyWithNothingButTheAgent)
{
    const auto request = InterfaceSnapshotReader::publicAddressRequest("https://api.ipify.org");
    const auto& a = request.arguments;
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a.front(), "-q");  // no ~/.curlrc
    const auto after = [&](const std::string& option) {
        const auto it = std::find(a.begin(), a.end(), option);
        return it != a.end() && it + 1 != a.end() ? *(it + 1) : std::string();
    };
    EXPECT_EQ(after("--noproxy"), "*");
    EXPECT_EQ(after("--max-time"), "8");
    EXPECT_EQ(after("--proto"), "=https");
    EXPECT_EQ(after("--user-agent"), "Zentrol");
    EXPECT_EQ(after("--url"), "https://api.ipify.org");
    for (const char* cookieOption : {"-b", "--cookie", "-c", "--cookie-jar"}) EXPECT_FALSE(contains(a, cookieOption));
}

TEST(InterfaceSnapshotReader, ReportsLookupFailuresAsSentences)
{
    test::TableToolRunner runner;
    InterfaceSnapshotReader reader(runner, ToolTable("/tools"));
    const auto plain = reader.lookUpPublicAddress("http://example.test");
    ASSERT_FALSE(plain);
    EXPECT_TRUE(runner.ran.empty());  // refused before anything runs

    ToolResult failed;
    failed.status = ToolResult::Status::exited;
    failed.exitCode = 6;
    failed.standardError = "curl: (6) Could not resolve host: api.ipify.org\n";
    runner.results[test::TableToolRunner::key("curl", InterfaceSnapshotReader::publicAddressRequest(
                                                          "https://api.ipify.org").arguments)] = failed;
    const auto answer = reader.lookUpPublicAddress("https://api.ipify.org");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "Could not resolve host: api.ipify.org");
}

TEST(InterfaceSnapshotReader, ParsesWhatAToolPrintedWhateverItsStatus)
{
    test::TableToolRunner runner;
    ToolResult route;
    route.status = ToolResult::Status::exited;
    route.exitCode = 1;
    route.standardOutput = "   route to: default\ndestination: default\n    gateway: 10.0.0.1\n  interface: eth0\n";
    runner.results["/tools/route -n get default"] = route;
    runner.answer("/tools/scutil", {"--dns"}, "resolver #1\n  nameserver[0] : 10.0.0.53\n");
    InterfaceSnapshotReader reader(runner, ToolTable("/tools"), "/nonexistent", "/nonexistent");
    const auto snapshot = reader.capture(Date::fromTimeIntervalSince1970(1'700'000'000));
    EXPECT_EQ(snapshot.defaultRoute.gateway, "10.0.0.1");
    EXPECT_EQ(snapshot.defaultRoute.interface, "eth0");
    EXPECT_EQ(snapshot.dns.nameservers, std::vector<std::string>{"10.0.0.53"});
    EXPECT_TRUE(snapshot.vpns.empty());  // scutil --nc did not start
    EXPECT_FALSE(snapshot.wifi);
    EXPECT_TRUE(snapshot.date);
}

TEST(InterfaceSnapshotReader, ListsThisMachinesLoopbackWithItsAddress)
{
    const auto interfaces = InterfaceSnapshotReader::readInterfaces({}, {});
    const auto lo = std::find_if(interfaces.begin(), interfaces.end(), [](const auto& i) { return i.name == "lo"; });
    ASSERT_NE(lo, interfaces.end());
    EXPECT_EQ(lo->kind, InterfaceKind::loopback);
    EXPECT_TRUE(contains(lo->ipv4, "127.0.0.1"));
    // One summary per name.
    for (const auto& i : interfaces)
        EXPECT_EQ(std::count_if(interfaces.begin(), interfaces.end(), [&](const auto& j) { return j.name == i.name; }), 1);
}

}  // namespace
}  // namespace zentrol

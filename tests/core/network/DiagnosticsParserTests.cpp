#include <gtest/gtest.h>

#include "core/network/diagnostics/NetworkSetupListParser.h"
#include "core/network/diagnostics/PingParser.h"
#include "core/network/diagnostics/RouteParser.h"
#include "core/network/diagnostics/ScutilDNSParser.h"
#include "core/network/diagnostics/ScutilNCParser.h"
#include "core/network/diagnostics/ScutilProxyParser.h"
#include "core/network/diagnostics/ToolOutputLines.h"
#include "core/network/diagnostics/WiFiSignal.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

std::string diagnosticsParserFixture(const std::string& name) { return test::readFile(test::fixturePath("network/" + name)); }

TEST(ToolOutputLines, EveryLineBreakSplitsAndEmptyLinesGo)
{
    const auto lines = ToolOutputLines::split("a\r\nb\rc\n\nd\ve\ff\xC2\x85g\xE2\x80\xA8h\xE2\x80\xA9i\n");
    EXPECT_EQ(lines, (std::vector<std::string_view>{"a", "b", "c", "d", "e", "f", "g", "h", "i"}));
    EXPECT_TRUE(ToolOutputLines::split("").empty());
    EXPECT_EQ(ToolOutputLines::splitTrimmed(" \tx \n"), (std::vector<std::string_view>{"x"}));
    for (const char* lineBreak : {"\n", "\r", "\v", "\f", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"})
        EXPECT_TRUE(ToolOutputLines::hasLineBreak(std::string("a") + lineBreak + "b")) << lineBreak;
    for (const char* whole : {"", "a b\tc", "\xC2\x86", "\xE2\x80\xAA", "\xC2", "\xE2\x80"})
        EXPECT_FALSE(ToolOutputLines::hasLineBreak(whole)) << whole;
}

TEST(ScutilDNSParser, UnscopedServersOnceWithoutMulticast)
{
    const auto dns = ScutilDNSParser::parse(diagnosticsParserFixture("scutil-dns-macos.txt"));
    EXPECT_EQ(dns.nameservers, (std::vector<std::string>{"192.168.1.1", "fe80::1%en0"}));
    EXPECT_EQ(dns.searchDomains, (std::vector<std::string>{"home.lan"}));
    EXPECT_EQ(ScutilDNSParser::parse(""), DNSConfiguration{});
}

TEST(ScutilDNSParser, ScopedListsWhenTheUnscopedSectionHasNoServer)
{
    const auto dns = ScutilDNSParser::parse(diagnosticsParserFixture("scutil-dns-scoped-only-macos.txt"));
    EXPECT_EQ(dns.nameservers, (std::vector<std::string>{"10.0.0.53", "10.0.0.54"}));
    EXPECT_EQ(dns.searchDomains, (std::vector<std::string>{"corp.example"}));
}

TEST(ScutilDNSParser, MulticastMarkAfterTheServersStillDropsThem)
{
    const auto dns = ScutilDNSParser::parse("resolver #1\nnameserver[0] : 1.1.1.1\noptions : mdns\n"
                                            "resolver #2\nnameserver[0] : 9.9.9.9\nnameserver[1] : 9.9.9.9\n"
                                            "nameserver[2] :\n");
    EXPECT_EQ(dns.nameservers, (std::vector<std::string>{"9.9.9.9", ""}));
}

TEST(ScutilProxyParser, ReadsTheDictionary)
{
    const auto s = ScutilProxyParser::parse(diagnosticsParserFixture("scutil-proxy-macos.txt"));
    EXPECT_TRUE(s.httpEnabled);
    EXPECT_EQ(s.httpHost, "10.0.0.2");
    EXPECT_EQ(s.httpPort, 8080);
    EXPECT_TRUE(s.httpsEnabled);
    EXPECT_EQ(s.httpsPort, std::nullopt);
    EXPECT_FALSE(s.socksEnabled);
    EXPECT_EQ(s.pacURL, "http://wpad.example/proxy.pac");
    EXPECT_EQ(s.exceptions, (std::vector<std::string>{"*.local", "169.254/16"}));
    EXPECT_EQ(s.summary(), "HTTP 10.0.0.2:8080 \xC2\xB7 HTTPS 10.0.0.2:? \xC2\xB7 PAC http://wpad.example/proxy.pac "
                           "\xC2\xB7 Auto-discovery");
}

TEST(ScutilProxyParser, ValuesAndSummaries)
{
    EXPECT_EQ(ScutilProxyParser::parse("HTTPSEnable : 1").summary(), "HTTPS ?:?");
    EXPECT_EQ(ScutilProxyParser::parse("HTTPEnable : 1\nHTTPProxy : h\nHTTPPort : 1\nSOCKSEnable : 1\n"
                                       "SOCKSProxy : s\nSOCKSPort : 2\nProxyAutoDiscoveryEnable : 1")
                  .summary(),
              "HTTP h:1 \xC2\xB7 SOCKS s:2 \xC2\xB7 Auto-discovery");
    EXPECT_EQ(ScutilProxyParser::parse("ProxyAutoConfigEnable : 1").summary(), "PAC ");
    EXPECT_FALSE(ScutilProxyParser::parse("HTTPEnable : true").httpEnabled);
    EXPECT_FALSE(ScutilProxyParser::parse("HTTPEnable : 01").httpEnabled);
    const std::vector<std::pair<std::string, std::optional<int64_t>>> ports = {
        {"-1", -1}, {"+80", 80}, {"8O80", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt},
        {"99999999999999999999", std::nullopt}, {"80a", std::nullopt}, {"+-1", std::nullopt},
    };
    for (const auto& [text, port] : ports) EXPECT_EQ(ScutilProxyParser::parse("HTTPPort : " + text).httpPort, port);
    EXPECT_EQ(ScutilProxyParser::parse("HTTPPort : 80\nHTTPPort : x").httpPort, std::nullopt);
    EXPECT_EQ(ScutilProxyParser::parse("ExceptionsList : <array> {\n}\nHTTPProxy : after").httpHost, "after");
    const auto empty = ScutilProxyParser::parse("");
    EXPECT_EQ(empty, SystemProxyStatus{});
    EXPECT_EQ(empty.summary(), "No proxy");
    EXPECT_FALSE(empty.isAnyEnabled());
}

TEST(ScutilNCParser, EnabledServicesWithStatusNameAndType)
{
    const auto services = ScutilNCParser::parse(diagnosticsParserFixture("scutil-nc-list-macos.txt"));
    ASSERT_EQ(services.size(), 4u);
    EXPECT_EQ(services[0], (VPNService{"Office", "Connected", "IPSec"}));
    EXPECT_TRUE(services[0].isConnected());
    EXPECT_EQ(services[1], (VPNService{"VPN (L2TP)", "Disconnected", "PPP/L2TP"}));
    EXPECT_EQ(services[2], (VPNService{"Home WG", "Connecting", std::nullopt}));
    EXPECT_FALSE(services[2].isConnected());
    EXPECT_EQ(services[3].name, "Odd brackets");
    EXPECT_EQ(services[3].type, std::nullopt);
    EXPECT_TRUE((VPNService{"x", "CONNECTED", std::nullopt}).isConnected());
}

TEST(RouteParser, GatewayAndInterface)
{
    EXPECT_EQ(RouteParser::parse(diagnosticsParserFixture("route-get-default-macos.txt")), (DefaultRoute{"192.168.1.1", "en0"}));
    EXPECT_EQ(RouteParser::parse("gateway: fe80::1%en0").gateway, "fe80::1%en0");
    EXPECT_EQ(RouteParser::parse("   route to: default\n  interface: utun3\n"), (DefaultRoute{std::nullopt, "utun3"}));
    EXPECT_EQ(RouteParser::parse(""), DefaultRoute{});
}

TEST(PingParser, TargetsAndArguments)
{
    EXPECT_EQ(PingParser::arguments("10.0.0.1"),
              (std::vector<std::string>{"-c", "3", "-i", "0.3", "-t", "4", "-q", "10.0.0.1"}));
    for (const std::string& ok : {std::string("192.168.1.1"), std::string("fe80::1%en0"), std::string(253, 'a')})
        EXPECT_TRUE(PingParser::isValidHost(ok)) << ok;
    for (const std::string& bad : {std::string(""), std::string("-c"), std::string("a b"), std::string("a;b"),
                                  std::string("a/b"), std::string("r\xC3\xA9seau"), std::string(254, 'a')})
        EXPECT_FALSE(PingParser::isValidHost(bad)) << bad;
}

TEST(PingParser, Summaries)
{
    EXPECT_EQ(PingParser::parse(diagnosticsParserFixture("ping-macos.txt")), (PingResult{3, 2, 1.234, 2.345, 3.456}));
    const auto lost = PingParser::parse("3 packets transmitted, 0 packets received, 100.0% packet loss");
    ASSERT_TRUE(lost);
    EXPECT_EQ(*lost, (PingResult{3, 0, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(lost->lossFraction(), 1.0);
    EXPECT_EQ(PingParser::parse("3 packets transmitted, 3 received, 0% packet loss, time 2003ms\n"
                                "rtt min/avg/max/mdev = 0.045/0.052/0.060/0.007 ms"),
              (PingResult{3, 3, 0.045, 0.052, 0.060}));
    EXPECT_EQ(PingParser::parse("3 packets transmitted, 3 received\nround-trip min/avg/max = 1.0/2.0 ms"),
              (PingResult{3, 3, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(PingParser::parse("round-trip min/avg/max/stddev = 1/2/3/4 ms"), std::nullopt);
    EXPECT_EQ(PingParser::parse("ping: cannot resolve x: Unknown host"), std::nullopt);
    EXPECT_EQ(PingParser::parse("3 packets transmitted"), std::nullopt);
    EXPECT_EQ(PingParser::parse("1.2.3 . 4 packets transmitted, 1 received")->transmitted, 4);
    EXPECT_EQ((PingResult{0, 0, std::nullopt, std::nullopt, std::nullopt}).lossFraction(), 1.0);
    EXPECT_NEAR((PingResult{3, 2, std::nullopt, std::nullopt, std::nullopt}).lossFraction(), 1.0 / 3, 1e-12);
}

TEST(NetworkSetupListParser, HardwarePorts)
{
    const auto ports = NetworkSetupListParser::parseHardwarePorts(diagnosticsParserFixture("networksetup-hardwareports-macos.txt"));
    EXPECT_EQ(ports, (std::vector<HardwarePort>{{"Ethernet", "en0"},
                                                {"Wi-Fi", "en1"},
                                                {"Thunderbolt Bridge", "bridge0"},
                                                {"iPhone USB", "en5"}}));
    EXPECT_TRUE(NetworkSetupListParser::parseHardwarePorts("Device: en0").empty());
    EXPECT_EQ(NetworkSetupListParser::parseHardwarePorts("Hardware Port: A\nHardware Port: B\nDevice:\n"),
              (std::vector<HardwarePort>{{"B", ""}}));
}

TEST(NetworkSetupListParser, ServiceOrderAndLookup)
{
    const auto entries = NetworkSetupListParser::parseServiceOrder(diagnosticsParserFixture("networksetup-serviceorder-macos.txt"));
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0], (NetworkServiceOrderEntry{"Wi-Fi", "en1", true}));
    EXPECT_EQ(entries[1], (NetworkServiceOrderEntry{"Ethernet Old", "en0", false}));
    EXPECT_EQ(entries[4], (NetworkServiceOrderEntry{"Old VPN", std::nullopt, false}));
    EXPECT_EQ(NetworkSetupListParser::serviceName("en0", entries), "Ethernet");
    EXPECT_EQ(NetworkSetupListParser::serviceName("en9", entries), std::nullopt);
    EXPECT_TRUE(NetworkSetupListParser::parseServiceOrder("(Hardware Port: Wi-Fi, Device: en0)").empty());
}

TEST(WiFiSignal, Quality)
{
    const std::vector<std::pair<int64_t, std::string>> cases = {
        {0, "Excellent"}, {-55, "Excellent"}, {-56, "Good"}, {-67, "Good"}, {-68, "Fair"}, {-75, "Fair"}, {-76, "Weak"},
    };
    for (const auto& [rssi, word] : cases) EXPECT_EQ(WiFiSignal::quality(rssi), word) << rssi;
}

TEST(NetworkActions, EndpointTextAndBrowserURL)
{
    EXPECT_EQ(NetworkActions::endpointText("10.0.0.5", 443), "10.0.0.5:443");
    EXPECT_EQ(NetworkActions::endpointText("2001:db8::1", 53), "[2001:db8::1]:53");
    EXPECT_EQ(NetworkActions::endpointText("2001:db8::1", std::nullopt), "[2001:db8::1]");

    const std::vector<std::tuple<std::string, std::optional<uint16_t>, std::optional<std::string>>> cases = {
        {"10.0.0.5", std::nullopt, "https://10.0.0.5/"},
        {"10.0.0.5", 80, "http://10.0.0.5/"},
        {"10.0.0.5", 3000, "http://10.0.0.5:3000/"},
        {"10.0.0.5", 8443, "https://10.0.0.5:8443/"},
        {"10.0.0.5", 443, "https://10.0.0.5/"},
        {"10.0.0.5", 22, std::nullopt},
        {"10.0.0.5", 5432, std::nullopt},
        {"  10.0.0.5 ", std::nullopt, "https://10.0.0.5/"},
        {"fe80::1", 8080, "http://[fe80::1]:8080/"},
        {"fe80::1%en0", 8080, std::nullopt},
        {"fe80::g1", 8080, std::nullopt},
        {"my_host.local", 5173, "http://my_host.local:5173/"},
        {"a b", 80, std::nullopt},
        {"a/b", 80, std::nullopt},
        {"user@host", 80, std::nullopt},
        {"caf\xC3\xA9", 80, std::nullopt},
        {std::string(254, 'a'), 80, std::nullopt},
        {"", 80, std::nullopt},
    };
    for (const auto& [host, port, url] : cases) EXPECT_EQ(NetworkActions::browserURL(host, port), url) << host;
}

}  // namespace
}  // namespace zentrol

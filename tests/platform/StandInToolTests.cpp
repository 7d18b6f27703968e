// The stand-ins for macOS tools: their text goes through the unchanged
// core parsers, from fixture trees and from this machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "core/common/AtomicFile.h"
#include "core/network/diagnostics/NetworkSetupListParser.h"
#include "core/network/diagnostics/PingParser.h"
#include "core/network/diagnostics/RouteParser.h"
#include "core/network/diagnostics/ScutilNCParser.h"
#include "tests/support/TableToolRunner.h"
#include "tests/support/TestSupport.h"
#include "platform/tools/NetworkSetupStandIn.h"
#include "platform/tools/RouteStandIn.h"
#include "platform/tools/ScutilStandIn.h"
#include "platform/linux/ToolTable.h"
#include "platform/linux/LinuxToolRunner.h"

namespace zentrol {
namespace {

std::string standInToolFixture(const std::string& name) { return test::readFile(test::fixturePath("standins/" + name)); }

const ToolTable standInToolBundleTools(std::string(ZENTROL_BUNDLE_OUTPUT) + "/Helpers/tools");

ToolResult standInToolRunMacTool(const std::string& path, std::vector<std::string> arguments)
{
    ToolRequest request;
    request.path = path;
    request.arguments = std::move(arguments);
    request.timeoutSeconds = 10;
    return LinuxToolRunner::shared().run(standInToolBundleTools.resolve(request));
}

using test::TableToolRunner;

TEST(LinuxRouteTable, DefaultRoutesByMetric)
{
    const auto v4 = LinuxRouteTable::parseIPv4(standInToolFixture("route"));
    ASSERT_EQ(v4.size(), 2u);
    EXPECT_EQ(v4[0], (DefaultRouteEntry{"eth0", "10.0.0.1", 100, 1500}));
    EXPECT_EQ(v4[1], (DefaultRouteEntry{"wlan0", "192.168.1.1", 600, 0}));
    const auto v6 = LinuxRouteTable::parseIPv6(standInToolFixture("ipv6_route"));
    ASSERT_EQ(v6.size(), 1u);
    EXPECT_EQ(v6[0], (DefaultRouteEntry{"eth0", "fe80::1%eth0", 0x400, 0}));
    EXPECT_EQ(LinuxRouteTable::parseIPv6(standInToolFixture("ipv6_route_direct"))[0].gateway, std::nullopt);
    EXPECT_TRUE(LinuxRouteTable::parseIPv4("Iface\tDestination\n").empty());
}

TEST(RouteStandIn, PrintsWhatTheParserReads)
{
    test::TempDir dir;
    SystemRoots roots{dir.path() + "/proc", dir.path() + "/sys", dir.path() + "/etc", dir.path() + "/run"};
    test::writeFile(roots.proc + "/net/route", standInToolFixture("route"));
    test::writeFile(roots.proc + "/net/ipv6_route", standInToolFixture("ipv6_route_direct"));
    test::writeFile(roots.sys + "/class/net/wg0/mtu", "1420\n");

    auto out = RouteStandIn::run({"-n", "get", "default"}, roots);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.standardOutput, "   route to: default\n"
                                  "destination: default\n"
                                  "       mask: default\n"
                                  "    gateway: 10.0.0.1\n"
                                  "  interface: eth0\n"
                                  "      flags: <UP,GATEWAY,DONE,STATIC,PRCLONING,GLOBAL>\n"
                                  " recvpipe  sendpipe  ssthresh  rtt,msec    rttvar  hopcount      mtu     expire\n"
                                  "       0         0         0         0         0         0      1500         0 \n");
    EXPECT_EQ(RouteParser::parse(out.standardOutput), (DefaultRoute{"10.0.0.1", "eth0"}));

    out = RouteStandIn::run({"-n", "get", "-inet6", "default"}, roots);
    EXPECT_EQ(RouteParser::parse(out.standardOutput), (DefaultRoute{std::nullopt, "wg0"}));
    EXPECT_NE(out.standardOutput.find("   1420 "), std::string::npos);

    std::filesystem::remove(roots.proc + "/net/route");
    out = RouteStandIn::run({"-n", "get", "default"}, roots);
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.standardOutput, "");
    EXPECT_EQ(RouteParser::parse(out.standardOutput), DefaultRoute{});
    EXPECT_EQ(RouteStandIn::run({"get"}, roots).status, 64);
}

TEST(RouteStandIn, ThisMachinesDefaultRouteThroughTheTool)
{
    const auto routes = LinuxRouteTable::defaultRoutes("/proc", false);
    const auto result = standInToolRunMacTool("/sbin/route", {"-n", "get", "default"});
    ASSERT_NE(result.status, ToolResult::Status::failedToStart);
    const auto parsed = RouteParser::parse(result.standardOutput);
    if (routes.empty()) {
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(parsed, DefaultRoute{});
        return;
    }
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(parsed.interface, routes[0].interface);
    EXPECT_EQ(parsed.gateway, routes[0].gateway);
}

TEST(ScutilStandIn, ResolvConfAndTheResolvedStub)
{
    EXPECT_EQ(ScutilStandIn::parseResolvConf(standInToolFixture("resolv.conf")),
              (DNSConfiguration{{"192.168.1.1", "fe80::1%wlan0"}, {"home.lan", "corp.example"}}));

    test::TempDir dir;
    SystemRoots roots{dir.path() + "/proc", dir.path() + "/sys", dir.path() + "/etc", dir.path() + "/run"};
    test::writeFile(roots.etc + "/resolv.conf", standInToolFixture("resolv-stub.conf"));
    EXPECT_EQ(ScutilStandIn::readDNS(roots), (DNSConfiguration{{"127.0.0.53"}, {"lan"}}));
    test::writeFile(roots.run + "/systemd/resolve/resolv.conf", standInToolFixture("resolv-upstream.conf"));
    const auto dns = ScutilStandIn::readDNS(roots);
    EXPECT_EQ(dns, (DNSConfiguration{{"9.9.9.9", "2620:fe::fe"}, {"lan"}}));

    const auto out = ScutilStandIn::run({"--dns"}, {roots, nullptr, {}});
    EXPECT_EQ(ScutilDNSParser::parse(out.standardOutput), dns);
    EXPECT_EQ(ScutilDNSParser::parse(ScutilStandIn::renderDNS({})), DNSConfiguration{});
}

TEST(ScutilStandIn, ThisMachinesDNSServersThroughTheTool)
{
    const auto result = standInToolRunMacTool("/usr/sbin/scutil", {"--dns"});
    ASSERT_TRUE(result.succeeded()) << result.standardError;
    const auto resolvConf = AtomicFile::read("/etc/resolv.conf", 1 << 20);
    const auto expected = ScutilStandIn::readDNS(SystemRoots{});
    EXPECT_EQ(ScutilDNSParser::parse(result.standardOutput), expected);
    if (resolvConf && ScutilStandIn::parseResolvConf(resolvConf->bytes).nameservers == expected.nameservers) {
        EXPECT_FALSE(expected.nameservers.empty());
    }
}

TEST(ScutilStandIn, ProxiesFromGnome)
{
    const auto manual = ScutilStandIn::parseGnomeProxy(standInToolFixture("gsettings-manual.txt"));
    ASSERT_TRUE(manual);
    EXPECT_EQ(manual->summary(), "HTTP proxy.corp.example:3128 \xC2\xB7 HTTPS proxy.corp.example:3129");
    EXPECT_EQ(manual->exceptions, (std::vector<std::string>{"localhost", "127.0.0.0/8", "::1", "*.corp.example"}));
    const std::string rendered = ScutilStandIn::renderProxy(*manual);
    EXPECT_EQ(ScutilProxyParser::parse(rendered), *manual);
    EXPECT_EQ(rendered.find("hunter2"), std::string::npos);

    const auto automatic = ScutilStandIn::parseGnomeProxy(standInToolFixture("gsettings-auto.txt"));
    ASSERT_TRUE(automatic);
    EXPECT_EQ(automatic->summary(), "PAC http://wpad.corp.example/proxy.pac");
    EXPECT_EQ(ScutilProxyParser::parse(ScutilStandIn::renderProxy(*automatic)), *automatic);

    EXPECT_FALSE(ScutilStandIn::parseGnomeProxy("org.gnome.system.proxy mode 'none'\n"));
    EXPECT_FALSE(ScutilStandIn::parseGnomeProxy(""));
}

TEST(ScutilStandIn, ProxiesFromTheEnvironmentWithoutCredentials)
{
    const auto p = ScutilStandIn::proxyFromEnvironment({{"http_proxy", "http://me:secret@proxy.example:3128/"},
                                                        {"HTTPS_PROXY", "proxy.example:3129"},
                                                        {"all_proxy", "socks5h://[::1]:1080"},
                                                        {"no_proxy", "localhost, .corp.example"}});
    EXPECT_EQ(p.httpHost, "proxy.example");
    EXPECT_EQ(p.httpPort, 3128);
    EXPECT_EQ(p.httpsPort, 3129);
    EXPECT_EQ(p.socksHost, "::1");
    EXPECT_EQ(p.exceptions, (std::vector<std::string>{"localhost", ".corp.example"}));
    const std::string rendered = ScutilStandIn::renderProxy(p);
    EXPECT_EQ(rendered.find("secret"), std::string::npos);
    EXPECT_EQ(ScutilProxyParser::parse(rendered), p);

    const auto http = ScutilStandIn::proxyFromEnvironment({{"ALL_PROXY", "http://gw:8080"}, {"no_proxy", "x"}});
    EXPECT_EQ(http.summary(), "HTTP gw:8080 \xC2\xB7 HTTPS gw:8080");
    for (const char* bad : {"http://host:99999", "http://bad host:80", "http://[::1:80"})
        EXPECT_FALSE(ScutilStandIn::proxyFromEnvironment({{"http_proxy", bad}}).isAnyEnabled()) << bad;
    EXPECT_EQ(ScutilStandIn::proxyFromEnvironment({{"no_proxy", "x"}}), SystemProxyStatus{});
}

TEST(ScutilStandIn, NoValueBreaksALineTheParsersRead)
{
    // NEL, U+2028 and U+2029 end a line for the parsers as LF does, so a
    // value holding one would print lines of its own.
    for (const char* lineBreak : {"\r", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
        const std::string posing = std::string("a") + lineBreak + "}" + lineBreak + "ProxyAutoDiscoveryEnable : 1";
        const auto p = ScutilStandIn::proxyFromEnvironment({{"http_proxy", "proxy:3128"}, {"no_proxy", "x," + posing}});
        EXPECT_EQ(p.exceptions, std::vector<std::string>{"x"});
        EXPECT_EQ(ScutilProxyParser::parse(ScutilStandIn::renderProxy(p)), p);
        EXPECT_FALSE(ScutilStandIn::proxyFromEnvironment({{"http_proxy", "http://" + posing + ":80"}}).isAnyEnabled());
        EXPECT_EQ(ScutilStandIn::vpnType(std::string("org.example.vpn") + lineBreak + "* (Connected)"), "VPN");
    }
}

TEST(ScutilStandIn, GnomeWinsOverTheEnvironmentOnlyWhenItSetsAProxy)
{
    TableToolRunner runner;
    const ScutilStandIn::Environment environment{{"http_proxy", "http://env:1"}};
    runner.answer("gsettings", {"list-recursively", "org.gnome.system.proxy"}, standInToolFixture("gsettings-manual.txt"));
    EXPECT_EQ(ScutilStandIn::readProxy(runner, environment).httpHost, "proxy.corp.example");
    runner.answer("gsettings", {"list-recursively", "org.gnome.system.proxy"}, "org.gnome.system.proxy mode 'none'\n");
    EXPECT_EQ(ScutilStandIn::readProxy(runner, environment).httpHost, "env");
    runner.results.clear();
    EXPECT_EQ(ScutilStandIn::readProxy(runner, environment).httpHost, "env");
}

TEST(ScutilStandIn, VPNServicesFromNetworkManager)
{
    TableToolRunner runner;
    runner.answer("nmcli", {"-t", "-e", "yes", "-f", "NAME,UUID,TYPE,STATE", "connection", "show"},
                  standInToolFixture("nmcli-connections.txt"));
    runner.answer("nmcli", {"-t", "-g", "vpn.service-type", "connection", "show", "uuid",
                            "6a7b8c9d-0e1f-4a2b-8c3d-4e5f6a7b8c9d"},
                  "org.freedesktop.NetworkManager.openvpn\n");
    const auto out = ScutilStandIn::run({"--nc", "list"}, {SystemRoots{}, &runner, {}});
    EXPECT_EQ(out.status, 0);
    const auto services = ScutilNCParser::parse(out.standardOutput);
    ASSERT_EQ(services.size(), 3u);
    EXPECT_EQ(services[0], (VPNService{"Office: Berlin", "Connected", "VPN/openvpn"}));
    EXPECT_TRUE(services[0].isConnected());
    EXPECT_EQ(services[1], (VPNService{"home-wg", "Disconnected", "VPN/WireGuard"}));
    EXPECT_EQ(services[2], (VPNService{"Lab", "Connecting", "VPN"}));

    TableToolRunner none;
    EXPECT_TRUE(ScutilNCParser::parse(ScutilStandIn::run({"--nc", "list"}, {SystemRoots{}, &none, {}}).standardOutput)
                    .empty());
}

TEST(ScutilStandIn, ThisMachinesProxyAndVPNsThroughTheTool)
{
    const auto proxy = standInToolRunMacTool("/usr/sbin/scutil", {"--proxy"});
    ASSERT_TRUE(proxy.succeeded()) << proxy.standardError;
    EXPECT_TRUE(proxy.standardOutput.starts_with("<dictionary> {\n"));
    ScutilProxyParser::parse(proxy.standardOutput).summary();
    const auto vpns = standInToolRunMacTool("/usr/sbin/scutil", {"--nc", "list"});
    ASSERT_TRUE(vpns.succeeded());
    for (const auto& service : ScutilNCParser::parse(vpns.standardOutput)) EXPECT_FALSE(service.name.empty());
    EXPECT_EQ(standInToolRunMacTool("/usr/sbin/scutil", {"--get", "ComputerName"}).exitCode, 64);
}

TEST(NetworkSetupStandIn, HardwarePortsAndServiceOrder)
{
    test::TempDir dir;
    SystemRoots roots{dir.path() + "/proc", dir.path() + "/sys", dir.path() + "/etc", dir.path() + "/run"};
    test::writeNetworkDevice(roots.sys, "lo", 1, false, false, true, "00:00:00:00:00:00");
    test::writeNetworkDevice(roots.sys, "eth0", 2, true, false, true, "52:54:00:12:34:56");
    test::writeNetworkDevice(roots.sys, "wlan0", 3, true, true, true, "3c:22:fb:12:34:56");
    test::writeNetworkDevice(roots.sys, "docker0", 4, false, false, true, "02:42:ac:11:00:01");
    test::writeNetworkDevice(roots.sys, "enx001122334455", 5, true, false, false, "00:11:22:33:44:55");
    test::writeFile(roots.proc + "/net/route",
                    "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n"
                    "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n");

    const NetworkSetupStandIn::Context context{roots};
    const auto ports = NetworkSetupStandIn::run({"-listallhardwareports"}, context);
    EXPECT_EQ(ports.standardOutput, "\nHardware Port: Ethernet\nDevice: eth0\nEthernet Address: 52:54:00:12:34:56\n\n"
                                    "Hardware Port: Wi-Fi\nDevice: wlan0\nEthernet Address: 3c:22:fb:12:34:56\n\n"
                                    "Hardware Port: Ethernet 2\nDevice: enx001122334455\n"
                                    "Ethernet Address: 00:11:22:33:44:55\n\nVLAN Configurations\n===================\n");
    EXPECT_EQ(NetworkSetupListParser::parseHardwarePorts(ports.standardOutput),
              (std::vector<HardwarePort>{{"Ethernet", "eth0"}, {"Wi-Fi", "wlan0"}, {"Ethernet 2", "enx001122334455"}}));

    const auto order = NetworkSetupListParser::parseServiceOrder(
        NetworkSetupStandIn::run({"-listnetworkserviceorder"}, context).standardOutput);
    EXPECT_EQ(order, (std::vector<NetworkServiceOrderEntry>{{"Wi-Fi", "wlan0", true},
                                                            {"Ethernet", "eth0", true},
                                                            {"Ethernet 2", "enx001122334455", false}}));
    EXPECT_EQ(NetworkSetupListParser::serviceName("wlan0", order), "Wi-Fi");

    const auto unknown = NetworkSetupStandIn::run({"-setairportpower", "en0", "off"}, context);
    EXPECT_NE(unknown.status, 0);
    EXPECT_EQ(unknown.standardOutput, "");
}

TEST(NetworkSetupStandIn, ThisMachinesPortsThroughTheTool)
{
    const auto result = standInToolRunMacTool("/usr/sbin/networksetup", {"-listallhardwareports"});
    ASSERT_TRUE(result.succeeded()) << result.standardError;
    const auto ports = NetworkSetupListParser::parseHardwarePorts(result.standardOutput);
    for (const auto& device : NetworkDeviceReader::read()) {
        const bool listed = std::any_of(ports.begin(), ports.end(), [&](const auto& p) { return p.device == device.name; });
        EXPECT_EQ(listed, device.isPhysical && (device.type == 1 || device.isWireless)) << device.name;
    }
    const auto order = standInToolRunMacTool("/usr/sbin/networksetup", {"-listnetworkserviceorder"});
    ASSERT_TRUE(order.succeeded());
    EXPECT_EQ(NetworkSetupListParser::parseServiceOrder(order.standardOutput).size(), ports.size());
}

TEST(ToolTable, MapsMacToolsToStandInsAndIputils)
{
    const ToolTable table("/bundle/Contents/Helpers/tools");
    EXPECT_EQ(table.resolve({"/sbin/route", {"-n", "get", "default"}}).path, "/bundle/Contents/Helpers/tools/route");
    EXPECT_EQ(table.resolve({"/usr/sbin/scutil", {"--dns"}}).path, "/bundle/Contents/Helpers/tools/scutil");
    EXPECT_EQ(table.resolve({"/usr/sbin/networksetup", {}}).path, "/bundle/Contents/Helpers/tools/networksetup");
    EXPECT_EQ(table.resolve({"/bin/launchctl", {}}).path, "/bundle/Contents/Helpers/tools/launchctl");
    EXPECT_EQ(table.resolve({"/usr/bin/nettop", {"-P"}}).path, "/bundle/Contents/Helpers/tools/nettop");
    const auto lsof = table.resolve({"/usr/sbin/lsof", {"-nP", "-i", "-F", "pcftPTn"}});
    EXPECT_EQ(lsof.path, "/usr/bin/lsof");
    EXPECT_EQ(lsof.arguments, (std::vector<std::string>{"-nP", "-i", "-F", "pcftPTn"}));
    EXPECT_EQ(table.resolve({"/usr/bin/osascript", {"-e", "x"}}).path, "/bundle/Contents/Helpers/tools/osascript");
    EXPECT_EQ(table.resolve({"/bin/echo", {"-t"}}).arguments, (std::vector<std::string>{"-t"}));

    const auto ping = table.resolve({"/sbin/ping", PingParser::arguments("10.0.0.1")});
    EXPECT_EQ(ping.path, "/usr/bin/ping");
    EXPECT_EQ(ping.arguments, (std::vector<std::string>{"-c", "3", "-i", "0.3", "-w", "4", "-q", "10.0.0.1"}));
    const auto ping6 = table.resolve({"/sbin/ping6", {"-c", "3", "-i", "1", "fe80::1%eth0"}});
    EXPECT_EQ(ping6.arguments, (std::vector<std::string>{"-6", "-c", "3", "-i", "1", "fe80::1%eth0"}));
    EXPECT_EQ(table.resolve({"/sbin/ping", {"-c", "-t", "-t", "4", "h"}}).arguments,
              (std::vector<std::string>{"-c", "-t", "-w", "4", "h"}));

    const auto here = ToolTable::forThisProgram().toolsFolder();
    EXPECT_TRUE(here.ends_with("/Helpers/tools")) << here;
}

TEST(ToolTable, PingsLoopbackThroughIputils)
{
    if (!std::filesystem::exists("/usr/bin/ping")) GTEST_SKIP() << "iputils ping is not installed";
    const auto result = standInToolRunMacTool("/sbin/ping", PingParser::arguments("127.0.0.1"));
    if (!result.succeeded() && result.standardError.find("ermission") != std::string::npos)
        GTEST_SKIP() << "ping may not open sockets here";
    const auto parsed = PingParser::parse(result.standardOutput);
    ASSERT_TRUE(parsed) << result.standardOutput << result.standardError;
    EXPECT_EQ(parsed->transmitted, 3);
    EXPECT_EQ(parsed->received, 3);
    EXPECT_TRUE(parsed->avgMs.has_value());
    EXPECT_EQ(parsed->lossFraction(), 0.0);
}

}  // namespace
}  // namespace zentrol

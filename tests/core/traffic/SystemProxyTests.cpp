#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "core/traffic/CaptureMode.h"
#include "core/traffic/NetworkSetupCommands.h"
#include "core/traffic/ProxyPort.h"
#include "core/traffic/ServiceProxySettings.h"
#include "core/traffic/SystemProxyJournal.h"
#include "core/traffic/SystemProxyRecovery.h"
#include "tests/support/TestSupport.h"
#include "zentrol/platform/ToolRunner.h"
#include "platform/linux/LinuxToolRunner.h"

namespace zentrol {

void PrintTo(const ProxySlot& s, std::ostream* os)
{
    *os << (s.enabled ? "on " : "off ") << s.host << ":" << s.port << (s.authenticated ? " auth" : "");
}

namespace {

using Commands = NetworkSetupCommands::CommandList;

// What networksetup printed, as recorded under tests/fixtures.
std::string report(const std::string& name) { return test::readFile(test::fixturePath("inspector/networksetup/" + name + ".txt")); }

ProxySlot slot(const std::string& fixture)
{
    const auto parsed = ProxySlot::parse(report(fixture));
    EXPECT_TRUE(parsed) << fixture;
    return parsed.value_or(ProxySlot::off);
}

// A service's settings read the way the controller reads them: one report
// for each slot; nothing when either cannot be parsed.
std::optional<ServiceProxySettings> readSettings(const std::string& webFixture, const std::string& secureWebFixture)
{
    const auto web = ProxySlot::parse(report(webFixture));
    const auto secureWeb = ProxySlot::parse(report(secureWebFixture));
    if (!web || !secureWeb) return std::nullopt;
    return ServiceProxySettings{*web, *secureWeb};
}

const ProxySlot corp{true, "proxy.corp", 3128, false};
const ProxySlot ours{true, "127.0.0.1", 9093, false};

TEST(ProxySlot, ParsesRecordedReports)
{
    EXPECT_EQ(slot("proxy-corp-3128"), corp);
    EXPECT_EQ(slot("proxy-never-set"), ProxySlot::off);
    EXPECT_EQ(slot("proxy-zentrol-9093"), ours);
    EXPECT_EQ(slot("proxy-corp-switched-off"), (ProxySlot{false, "proxy.corp", 3128, false}));
    EXPECT_EQ(slot("proxy-authenticated"), (ProxySlot{true, "secure.corp", 8443, true}));
    EXPECT_EQ(slot("proxy-crlf-indented"), (ProxySlot{true, "::1", 8080, false}));
    EXPECT_EQ(ProxySlot::parse(report("service-not-found")), std::nullopt);
}

TEST(ProxySlot, FieldRules)
{
    const auto with = [](const std::string& lines) { return ProxySlot::parse("Enabled: No\n" + lines); };
    for (const char* yes : {"Yes", "YES", "yes"})
        EXPECT_TRUE(ProxySlot::parse(std::string("Enabled: ") + yes)->enabled) << yes;
    EXPECT_FALSE(ProxySlot::parse("Enabled: 1")->enabled);
    EXPECT_TRUE(with("Authenticated Proxy Enabled: 1")->authenticated);
    EXPECT_FALSE(with("Authenticated Proxy Enabled: yes")->authenticated);
    EXPECT_EQ(with("Port: 8080")->port, 8080);
    EXPECT_EQ(with("Port: +80")->port, 80);
    EXPECT_EQ(with("Port: -1")->port, -1);
    EXPECT_EQ(with("Port: 80 \t")->port, 80);
    for (const char* bad : {"Port: http", "Port:", "Port: 99999999999999999999", "Port: +-5", "Port: 8o"})
        EXPECT_EQ(with(bad)->port, 0) << bad;
    EXPECT_EQ(with("Port: 1\nPort: 2")->port, 2) << "the last line wins";
    EXPECT_EQ(with("enabled: Yes")->enabled, false) << "keys are case-sensitive";
    EXPECT_EQ(with("Server:\u00a0 host \u3000")->host, "host") << "Unicode spaces trimmed";
    EXPECT_EQ(with("Server: a\u2028Port: 7")->port, 7) << "line separator";
    EXPECT_EQ(ProxySlot::parse("Server: x\nPort: 1"), std::nullopt);
    EXPECT_EQ(ProxySlot::parse(""), std::nullopt);
}

TEST(ProxySlot, PointsAtExactlyHostAndPort)
{
    EXPECT_TRUE(ours.points("127.0.0.1", 9093));
    EXPECT_FALSE(ours.points("127.0.0.1", 9094));
    EXPECT_FALSE(ours.points("localhost", 9093));
    EXPECT_FALSE((ProxySlot{false, "127.0.0.1", 9093, false}).points("127.0.0.1", 9093));
    EXPECT_FALSE((ProxySlot{true, "Proxy.Corp", 3128, false}).points("proxy.corp", 3128));
}

TEST(ServiceProxySettings, RefusesAuthenticatedProxies)
{
    EXPECT_EQ((ServiceProxySettings{corp, ProxySlot::off}).refusalReason(), std::nullopt);
    const auto settings = readSettings("proxy-never-set", "proxy-authenticated");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->refusalReason(),
              "This network service uses an authenticated proxy. Zentrol won’t replace it (it couldn’t restore the "
              "password) — use Manual mode instead.");
}

TEST(CaptureModeAndPort, Vocabulary)
{
    EXPECT_EQ(EnumCases<CaptureMode>::all[0], CaptureMode::automatic);
    EXPECT_EQ(title(CaptureMode::automatic), "System proxy");
    EXPECT_EQ(title(CaptureMode::manual), "Manual");
    EXPECT_EQ(fromRawValue<CaptureMode>("manual"), CaptureMode::manual);
    EXPECT_EQ(fromRawValue<CaptureMode>("Automatic"), std::nullopt);
    EXPECT_EQ(ProxyPort::defaultPort, 9093);
    for (const int64_t port : {0, 1023, 65536}) EXPECT_FALSE(ProxyPort::isValid(port)) << port;
    for (const int64_t port : {1024, 9093, 65535}) EXPECT_TRUE(ProxyPort::isValid(port)) << port;
}

TEST(NetworkSetupCommands, ReadAndApply)
{
    EXPECT_EQ(NetworkSetupCommands::listServiceOrder(), (NetworkSetupCommands::Command{"-listnetworkserviceorder"}));
    EXPECT_EQ(NetworkSetupCommands::listHardwarePorts(), (NetworkSetupCommands::Command{"-listallhardwareports"}));
    EXPECT_EQ(NetworkSetupCommands::getWebProxy("Wi-Fi"), (NetworkSetupCommands::Command{"-getwebproxy", "Wi-Fi"}));
    EXPECT_EQ(NetworkSetupCommands::getSecureWebProxy("Wi-Fi"),
              (NetworkSetupCommands::Command{"-getsecurewebproxy", "Wi-Fi"}));
    EXPECT_EQ(NetworkSetupCommands::apply("Wi-Fi", "127.0.0.1", 9093),
              (Commands{{"-setwebproxy", "Wi-Fi", "127.0.0.1", "9093"},
                        {"-setsecurewebproxy", "Wi-Fi", "127.0.0.1", "9093"}}));
}

TEST(NetworkSetupCommands, RestoreEachSlot)
{
    const auto restore = [](const ProxySlot& web, const ProxySlot& secureWeb) {
        return NetworkSetupCommands::restore("Wi-Fi", ServiceProxySettings{web, secureWeb});
    };
    EXPECT_EQ(restore(corp, ProxySlot::off),
              (Commands{{"-setwebproxy", "Wi-Fi", "proxy.corp", "3128"}, {"-setsecurewebproxystate", "Wi-Fi", "off"}}));
    EXPECT_EQ(restore(slot("proxy-corp-switched-off"), slot("proxy-corp-3128")),
              (Commands{{"-setwebproxy", "Wi-Fi", "proxy.corp", "3128"},
                        {"-setwebproxystate", "Wi-Fi", "off"},
                        {"-setsecurewebproxy", "Wi-Fi", "proxy.corp", "3128"}}));
    EXPECT_EQ(restore(ProxySlot{true, "", 80, false}, ProxySlot{true, "h", 0, false}),
              (Commands{{"-setwebproxystate", "Wi-Fi", "off"}, {"-setsecurewebproxystate", "Wi-Fi", "off"}}))
        << "no usable server: only switched off, whatever enabled says";
}

TEST(NetworkSetupCommands, ShellLineAndAdministratorScript)
{
    EXPECT_EQ(NetworkSetupCommands::shellCommand({}), "");
    const Commands commands = NetworkSetupCommands::apply("Bob's \"Wi-Fi\" $HOME", "127.0.0.1", 9093);
    const std::string line = NetworkSetupCommands::shellCommand(commands);
    EXPECT_EQ(line,
              "'/usr/sbin/networksetup' '-setwebproxy' 'Bob'\\''s \"Wi-Fi\" $HOME' '127.0.0.1' '9093' && "
              "'/usr/sbin/networksetup' '-setsecurewebproxy' 'Bob'\\''s \"Wi-Fi\" $HOME' '127.0.0.1' '9093'");

    EXPECT_EQ(NetworkSetupCommands::administratorScript({{"-setwebproxystate", "Wi-Fi", "off"}}, "Say \"hi\" \\o/"),
              "do shell script \"'/usr/sbin/networksetup' '-setwebproxystate' 'Wi-Fi' 'off'\" with prompt "
              "\"Say \\\"hi\\\" \\\\o/\" with administrator privileges");
    EXPECT_EQ(NetworkSetupCommands::administratorScript({{"a\\\"b"}}, ""),
              "do shell script \"'/usr/sbin/networksetup' 'a\\\\\\\"b'\" with prompt \"\" with administrator privileges")
        << "a backslash and a quote become three backslashes and a quote";
    EXPECT_EQ(NetworkSetupCommands::shellCommand({{"-x"}}, "/opt/tools/networksetup"), "'/opt/tools/networksetup' '-x'");
}

TEST(NetworkSetupCommands, TheShellReceivesEveryArgumentUnchanged)
{
    test::TempDir dir;
    const std::string service = "Bob's \"Wi-Fi\" $HOME `id` \\n";
    // A stand-in tool that writes out its arguments one a line.
    const std::string tool = dir.file("print-arguments");
    test::writeFile(tool, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done\n");
    ::chmod(tool.c_str(), 0755);
    const std::string line = NetworkSetupCommands::shellCommand(NetworkSetupCommands::apply(service, "h", 1), tool);
    const ToolResult run = LinuxToolRunner::shared().run(ToolRequest{"/bin/sh", {"-c", line}});
    ASSERT_TRUE(run.succeeded()) << run.standardError;
    EXPECT_EQ(run.standardOutput, "-setwebproxy\n" + service + "\nh\n1\n-setsecurewebproxy\n" + service + "\nh\n1\n");
}

SystemProxyJournal sampleJournal()
{
    return SystemProxyJournal(Date::fromTimeIntervalSince1970(1714989600.123456), "127.0.0.1", 9093,
                              {{"Wi-Fi", {corp, ProxySlot::off}}, {"Ethernet", {ProxySlot::off, ProxySlot::off}}});
}

TEST(SystemProxyJournal, FileForm)
{
    const SystemProxyJournal journal = sampleJournal();
    const auto bytes = journal.encoded();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->find('\n'), std::string::npos);
    EXPECT_TRUE(bytes->starts_with(R"({"appliedAt":1714989600.123456,"previous":{"Ethernet":{"secureWeb":{"authenticated":false,"enabled":false,"host":"","port":0},)"))
        << *bytes;
    EXPECT_NE(bytes->find(R"("proxyHost":"127.0.0.1","proxyPort":9093,"version":1})"), std::string::npos) << *bytes;
    EXPECT_EQ(SystemProxyJournal::decode(*bytes), journal);
    EXPECT_EQ(journal.version, 1);

    EXPECT_EQ(SystemProxyJournal({}, "h", 1, {{"bad\xFF", {}}}).encoded(), std::nullopt);
}

TEST(SystemProxyJournal, DecodeIsStrict)
{
    const nlohmann::json good = nlohmann::json::parse(*sampleJournal().encoded());
    EXPECT_TRUE(SystemProxyJournal::decode(good.dump()));
    const auto changed = [&](const std::function<void(nlohmann::json&)>& change) {
        nlohmann::json j = good;
        change(j);
        return SystemProxyJournal::decode(j.dump());
    };
    EXPECT_FALSE(changed([](auto& j) { j["version"] = 2; }));
    EXPECT_FALSE(changed([](auto& j) { j.erase("version"); }));
    EXPECT_FALSE(changed([](auto& j) { j["previous"]["Wi-Fi"].erase("secureWeb"); }));
    EXPECT_FALSE(changed([](auto& j) { j["previous"]["Wi-Fi"]["web"]["port"] = "3128"; }));
    EXPECT_FALSE(changed([](auto& j) { j["previous"]["Wi-Fi"]["web"]["port"] = 3128.5; }));
    EXPECT_FALSE(changed([](auto& j) { j["previous"]["Wi-Fi"]["web"]["enabled"] = 1; }));
    EXPECT_FALSE(changed([](auto& j) { j["appliedAt"] = "2024-05-06"; }));
    EXPECT_FALSE(changed([](auto& j) { j["proxyPort"] = 18446744073709551615u; }));
    EXPECT_TRUE(changed([](auto& j) { j["appliedAt"] = 1714989600; })) << "a whole number of seconds";
    EXPECT_FALSE(SystemProxyJournal::decode("not json"));
    EXPECT_FALSE(SystemProxyJournal::decode("[]"));
}

TEST(SystemProxyJournal, WrittenForTheOwnerOnly)
{
    test::TempDir dir;
    const std::string path = dir.file(std::string(SystemProxyJournal::fileName));
    EXPECT_EQ(SystemProxyJournal::read(path), std::nullopt) << "no file yet";
    ASSERT_TRUE(sampleJournal().write(path));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(SystemProxyJournal::read(path), sampleJournal());

    test::writeFile(path, "{\"version\":1}");
    EXPECT_EQ(SystemProxyJournal::read(path), std::nullopt);
}

// Apply and restore with recorded reports: Wi-Fi had proxy.corp:3128 on
// the web slot, the inspector points both slots at itself, and the restore
// puts the corporate proxy back and leaves nothing in the journal.
TEST(SystemProxyRecovery, RestoresWhatWasRecorded)
{
    const auto before = readSettings("proxy-corp-3128", "proxy-never-set");
    ASSERT_TRUE(before);
    EXPECT_EQ(before->refusalReason(), std::nullopt);
    const SystemProxyJournal journal(Date::fromTimeIntervalSince1970(1714989600), "127.0.0.1", 9093,
                                     {{"Wi-Fi", *before}});
    EXPECT_EQ(NetworkSetupCommands::apply("Wi-Fi", journal.proxyHost, journal.proxyPort),
              (Commands{{"-setwebproxy", "Wi-Fi", "127.0.0.1", "9093"},
                        {"-setsecurewebproxy", "Wi-Fi", "127.0.0.1", "9093"}}));

    const auto during = readSettings("proxy-zentrol-9093", "proxy-zentrol-9093");
    ASSERT_TRUE(during);
    const auto plan = SystemProxyRecovery::plan(journal, {{"Wi-Fi", *during}}, std::vector<std::string>{"Wi-Fi"});
    EXPECT_EQ(plan.commands, (Commands{{"-setwebproxy", "Wi-Fi", "proxy.corp", "3128"},
                                       {"-setsecurewebproxystate", "Wi-Fi", "off"}}));
    EXPECT_TRUE(plan.skipped.empty());
    EXPECT_EQ(SystemProxyRecovery::remainingJournal(journal, plan), std::nullopt) << "the journal can go";
}

TEST(SystemProxyRecovery, ServicesInNameOrder)
{
    const auto ourSettings = *readSettings("proxy-zentrol-9093", "proxy-zentrol-9093");
    SystemProxyJournal journal({}, "127.0.0.1", 9093, {});
    journal.previous = {{"Wi-Fi", {corp, ProxySlot::off}}, {"Ethernet", {ProxySlot::off, ProxySlot::off}}};
    const auto plan = SystemProxyRecovery::plan(journal, {{"Wi-Fi", ourSettings}, {"Ethernet", ourSettings}});
    ASSERT_EQ(plan.commands.size(), 4u);
    EXPECT_EQ(plan.commands[0], (NetworkSetupCommands::Command{"-setwebproxystate", "Ethernet", "off"}));
    EXPECT_EQ(plan.commands[2], (NetworkSetupCommands::Command{"-setwebproxy", "Wi-Fi", "proxy.corp", "3128"}));
}

TEST(SystemProxyRecovery, OnlySlotsStillPointingHere)
{
    SystemProxyJournal journal({}, "127.0.0.1", 9093, {{"Wi-Fi", {corp, corp}}});
    const auto planFor = [&](const std::string& web, const std::string& secureWeb) {
        return SystemProxyRecovery::plan(journal, {{"Wi-Fi", *readSettings(web, secureWeb)}},
                                         std::vector<std::string>{"Wi-Fi"});
    };
    const auto webOnly = planFor("proxy-zentrol-9093", "proxy-never-set");
    EXPECT_EQ(webOnly.commands, (Commands{{"-setwebproxy", "Wi-Fi", "proxy.corp", "3128"}}));

    const auto userChanged = planFor("proxy-corp-3128", "proxy-corp-switched-off");
    EXPECT_TRUE(userChanged.commands.empty());
    EXPECT_EQ(userChanged.skipped, (std::vector<std::string>{"Wi-Fi"}));
    EXPECT_EQ(SystemProxyRecovery::remainingJournal(journal, userChanged), std::nullopt)
        << "changed by the user: nothing more to put back";

    journal.proxyPort = 9094;
    EXPECT_EQ(planFor("proxy-zentrol-9093", "proxy-zentrol-9093").skipped, (std::vector<std::string>{"Wi-Fi"}))
        << "same host, another port";
}

// A service that could not be read may still point at the dead proxy: it
// stays in the journal. One that the tool no longer lists is gone.
TEST(SystemProxyRecovery, UnreadableServicesStayInTheJournal)
{
    const SystemProxyJournal journal({}, "127.0.0.1", 9093,
                                     {{"Wi-Fi", {corp, ProxySlot::off}},
                                      {"USB LAN", {ProxySlot::off, ProxySlot::off}},
                                      {"Thunderbolt Bridge", {ProxySlot::off, ProxySlot::off}}});
    std::map<std::string, ServiceProxySettings> current;
    current.emplace("Wi-Fi", *readSettings("proxy-zentrol-9093", "proxy-zentrol-9093"));
    // Neither USB LAN nor Thunderbolt Bridge answered with a report.
    EXPECT_EQ(readSettings("service-not-found", "service-not-found"), std::nullopt);

    const auto listed = std::vector<std::string>{"Wi-Fi", "USB LAN"};
    const auto plan = SystemProxyRecovery::plan(journal, current, listed);
    EXPECT_EQ(plan.skipped, (std::vector<std::string>{"Thunderbolt Bridge", "USB LAN"}));
    EXPECT_EQ(plan.unresolved, (std::vector<std::string>{"USB LAN"}));
    EXPECT_EQ(plan.commands.size(), 2u);

    const auto remaining = SystemProxyRecovery::remainingJournal(journal, plan);
    ASSERT_TRUE(remaining);
    EXPECT_EQ(remaining->previous.size(), 1u);
    EXPECT_EQ(remaining->previous.at("USB LAN"), journal.previous.at("USB LAN"));
    EXPECT_EQ(remaining->proxyPort, journal.proxyPort);
    EXPECT_EQ(remaining->appliedAt, journal.appliedAt);

    // Without a service listing nothing is known to be gone.
    const auto unlisted = SystemProxyRecovery::plan(journal, current);
    EXPECT_EQ(unlisted.unresolved, (std::vector<std::string>{"Thunderbolt Bridge", "USB LAN"}));
    EXPECT_EQ(SystemProxyRecovery::plan(SystemProxyJournal({}, "127.0.0.1", 9093, {}), current),
              SystemProxyRecovery::Plan{});
}

}  // namespace
}  // namespace zentrol

// The networksetup stand-in's web proxies, read and changed through the
// unchanged core parsers and command builders.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "core/common/AsciiText.h"
#include "core/common/AtomicFile.h"
#include "core/common/ZentrolPaths.h"
#include "core/traffic/NetworkSetupCommands.h"
#include "core/traffic/ServiceProxySettings.h"
#include "core/traffic/SystemProxyJournal.h"
#include "core/traffic/SystemProxyRecovery.h"
#include "core/network/diagnostics/NetworkSetupListParser.h"
#include "tests/support/TableToolRunner.h"
#include "tests/support/TestSupport.h"
#include "platform/tools/NetworkSetupStandIn.h"
#include "platform/linux/ToolTable.h"
#include "platform/linux/LinuxToolRunner.h"

namespace zentrol {

void PrintTo(const ProxySlot& s, std::ostream* os)
{
    *os << (s.enabled ? "on " : "off ") << s.host << ":" << s.port << (s.authenticated ? " auth" : "");
}

namespace {

using Commands = NetworkSetupCommands::CommandList;

const ProxySlot corp{true, "proxy.corp", 3128, false};
const std::string gnomeListing = "list-recursively org.gnome.system.proxy";

std::string fixture(const std::string& name) { return test::readFile(test::fixturePath(name)); }

mode_t permissions(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A machine with "Wi-Fi" on en0 carrying the default route and a wired
// "Ethernet" on eth1 that is down.
class NetworkSetupProxies : public testing::Test {
protected:
    void SetUp() override
    {
        context.roots = {dir.file("proc"), dir.file("sys"), dir.file("etc"), dir.file("run")};
        test::writeNetworkDevice(context.roots.sys, "en0", 2, true, true, true, "3c:22:fb:12:34:56");
        test::writeNetworkDevice(context.roots.sys, "eth1", 3, true, false, false, "52:54:00:12:34:56");
        test::writeFile(context.roots.proc + "/net/route",
                        "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n"
                        "en0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n");
        context.proxyStateFile = dir.file("support/networksetup-proxies.json");
    }

    StandInOutput run(const std::vector<std::string>& arguments) { return NetworkSetupStandIn::run(arguments, context); }

    // As the controller runs them: stop at the first that fails.
    bool runAll(const Commands& commands)
    {
        for (const auto& command : commands) {
            const auto out = run(command);
            if (out.status != 0 || AsciiText::lowercased(out.standardOutput).find("error") != std::string::npos)
                return false;
        }
        return true;
    }

    // As the controller reads them: nothing when either report does not parse.
    std::optional<ServiceProxySettings> read(const std::string& service)
    {
        const auto web = ProxySlot::parse(run(NetworkSetupCommands::getWebProxy(service)).standardOutput);
        const auto secureWeb = ProxySlot::parse(run(NetworkSetupCommands::getSecureWebProxy(service)).standardOutput);
        if (!web || !secureWeb) return std::nullopt;
        return ServiceProxySettings{*web, *secureWeb};
    }

    std::vector<std::string> desktopWrites() const
    {
        std::vector<std::string> out;
        for (const auto& ran : desktop.ran)
            if (ran != "gsettings " + gnomeListing) out.push_back(ran.substr(std::string("gsettings set ").size()));
        return out;
    }

    test::TempDir dir;
    test::TableToolRunner desktop;
    NetworkSetupStandIn::Context context;
};

TEST_F(NetworkSetupProxies, ReportsAsTheMacToolDoes)
{
    const auto order = NetworkSetupListParser::parseServiceOrder(run(NetworkSetupCommands::listServiceOrder()).standardOutput);
    EXPECT_EQ(order, (std::vector<NetworkServiceOrderEntry>{{"Wi-Fi", "en0", true}, {"Ethernet", "eth1", false}}));

    const auto never = run(NetworkSetupCommands::getWebProxy("Wi-Fi"));
    EXPECT_EQ(never.standardOutput, fixture("inspector/networksetup/proxy-never-set.txt"));
    EXPECT_EQ(never.status, 0);

    EXPECT_EQ(run({"-setwebproxy", "Wi-Fi", "proxy.corp", "3128"}), StandInOutput{});
    EXPECT_EQ(run(NetworkSetupCommands::getWebProxy("Wi-Fi")).standardOutput,
              fixture("inspector/networksetup/proxy-corp-3128.txt"));
    EXPECT_EQ(run({"-setwebproxystate", "Wi-Fi", "off"}), StandInOutput{});
    EXPECT_EQ(run(NetworkSetupCommands::getWebProxy("Wi-Fi")).standardOutput,
              fixture("inspector/networksetup/proxy-corp-switched-off.txt"));
    EXPECT_EQ(run(NetworkSetupCommands::getSecureWebProxy("Wi-Fi")).standardOutput,
              fixture("inspector/networksetup/proxy-never-set.txt"))
        << "the slots are apart";
    EXPECT_EQ(run({"-setsecurewebproxy", "Wi-Fi", "secure.corp", "8443", "on", "me", "pw"}), StandInOutput{});
    EXPECT_EQ(run(NetworkSetupCommands::getSecureWebProxy("Wi-Fi")).standardOutput,
              fixture("inspector/networksetup/proxy-authenticated.txt"));
    EXPECT_EQ(test::readFile(context.proxyStateFile).find("pw"), std::string::npos) << "no password is kept";
    EXPECT_EQ(permissions(context.proxyStateFile), 0600u);
    EXPECT_EQ(permissions(dir.file("support")), 0700u);
}

TEST_F(NetworkSetupProxies, FailuresChangeNothing)
{
    ASSERT_EQ(run({"-setwebproxy", "Wi-Fi", "proxy.corp", "3128"}).status, 0);
    const std::string before = test::readFile(context.proxyStateFile);
    const std::string invalid = fixture("inspector/networksetup/service-not-found.txt");
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"-getwebproxy", "Bluetooth PAN"}, {"-getwebproxy"}, {"-getwebproxy", "Wi-Fi", "x"},
          {"-setwebproxy", "wi-fi", "h", "80"}, {"-setwebproxy", "Wi-Fi", "h"}, {"-setwebproxy", "Wi-Fi", "h", "0"},
          {"-setwebproxy", "Wi-Fi", "h", "65536"}, {"-setwebproxy", "Wi-Fi", "h", "8o"},
          {"-setwebproxy", "Wi-Fi", "two words", "80"}, {"-setwebproxy", "Wi-Fi", "", "80"},
          {"-setwebproxy", "Wi-Fi", "h\nServer: x", "80"}, {"-setwebproxy", "Wi-Fi", "h", "80", "maybe"},
          {"-setwebproxy", "Wi-Fi", "h", "80", "on", "user"}, {"-setsecurewebproxystate", "Wi-Fi"},
          {"-setsecurewebproxystate", "Wi-Fi", "yes"}, {"-setwebproxystate", "Nowhere", "off"}}) {
        const auto out = run(bad);
        EXPECT_EQ(out.standardOutput, invalid) << bad[0] << " " << (bad.size() > 1 ? bad[1] : "");
        EXPECT_NE(out.status, 0);
    }
    EXPECT_EQ(ProxySlot::parse(run(NetworkSetupCommands::getWebProxy("Nowhere")).standardOutput), std::nullopt)
        << "an unknown service reads as unreadable";
    EXPECT_EQ(test::readFile(context.proxyStateFile), before);

    context.demandsRoot = true;
    const auto refused = run({"-setwebproxystate", "Wi-Fi", "off"});
    EXPECT_EQ(refused.standardOutput, "** Error: Command requires admin privileges.\n");
    EXPECT_NE(refused.status, 0);
    EXPECT_EQ(read("Wi-Fi")->web, corp) << "reading needs no root";

    test::writeFile(context.proxyStateFile, "{\"version\":1,\"services\":{\"Wi-Fi\":{\"web\":{}}}}");
    for (const auto& command : std::vector<std::vector<std::string>>{{"-getwebproxy", "Wi-Fi"},
                                                                     {"-setwebproxystate", "Wi-Fi", "on"}}) {
        const auto out = run(command);
        EXPECT_TRUE(out.standardOutput.starts_with("** Error: ")) << out.standardOutput;
        EXPECT_NE(out.status, 0);
    }
    EXPECT_EQ(test::readFile(context.proxyStateFile), "{\"version\":1,\"services\":{\"Wi-Fi\":{\"web\":{}}}}")
        << "a damaged file is left alone";
}

TEST_F(NetworkSetupProxies, ApplyAndRestoreThroughTheJournal)
{
    ASSERT_EQ(run({"-setwebproxy", "Wi-Fi", "proxy.corp", "3128"}).status, 0);
    const auto order = NetworkSetupListParser::parseServiceOrder(run(NetworkSetupCommands::listServiceOrder()).standardOutput);
    const std::string service = NetworkSetupListParser::serviceName("en0", order).value_or("");
    ASSERT_EQ(service, "Wi-Fi");

    const auto previous = read(service);
    ASSERT_TRUE(previous);
    const SystemProxyJournal journal(Date::fromTimeIntervalSince1970(1.7e9), "127.0.0.1", 9093, {{service, *previous}});
    const std::string journalFile = dir.file("Inspector/system-proxy-journal.json");
    ASSERT_TRUE(AtomicFile::createDirectories(dir.file("Inspector"), 0700));
    ASSERT_TRUE(journal.write(journalFile));
    EXPECT_EQ(permissions(journalFile), 0600u);
    ASSERT_TRUE(runAll(NetworkSetupCommands::apply(service, "127.0.0.1", 9093)));

    const auto applied = read(service);
    EXPECT_TRUE(applied->web.points("127.0.0.1", 9093));
    EXPECT_TRUE(applied->secureWeb.points("127.0.0.1", 9093));
    const auto kept = SystemProxyJournal::read(journalFile);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->previous.at("Wi-Fi"), (ServiceProxySettings{corp, ProxySlot::off}));

    const auto plan = SystemProxyRecovery::plan(*kept, {{service, *applied}});
    EXPECT_TRUE(plan.skipped.empty());
    ASSERT_TRUE(runAll(plan.commands));
    ASSERT_EQ(SystemProxyRecovery::remainingJournal(*kept, plan), std::nullopt);
    std::filesystem::remove(journalFile);

    const auto restored = read(service);
    EXPECT_EQ(restored->web, corp);
    EXPECT_FALSE(restored->secureWeb.enabled);
    EXPECT_FALSE(std::filesystem::exists(journalFile));
}

TEST_F(NetworkSetupProxies, GnomeFollowsTheServiceWithTheDefaultRoute)
{
    context.desktop = &desktop;
    desktop.answer("gsettings", {"list-recursively", "org.gnome.system.proxy"}, fixture("standins/gsettings-auto.txt"));

    // Never set here: the desktop's settings are the service's.
    const auto before = read("Wi-Fi");
    ASSERT_TRUE(before);
    EXPECT_EQ(*before, (ServiceProxySettings{{false, "proxy.corp.example", 3128, false},
                                             {false, "proxy.corp.example", 3129, false}}));
    EXPECT_EQ(read("Ethernet"), ServiceProxySettings{}) << "another service starts with nothing";
    EXPECT_TRUE(desktopWrites().empty()) << "reading writes nothing";

    ASSERT_TRUE(runAll(NetworkSetupCommands::apply("Wi-Fi", "127.0.0.1", 9093)));
    EXPECT_EQ(desktopWrites(), (std::vector<std::string>{
                                   "org.gnome.system.proxy.http host '127.0.0.1'",
                                   "org.gnome.system.proxy.http port 9093",
                                   "org.gnome.system.proxy.https host ''",
                                   "org.gnome.system.proxy.https port 0",
                                   "org.gnome.system.proxy mode 'manual'",
                                   "org.gnome.system.proxy.http host '127.0.0.1'",
                                   "org.gnome.system.proxy.http port 9093",
                                   "org.gnome.system.proxy.https host '127.0.0.1'",
                                   "org.gnome.system.proxy.https port 9093",
                                   "org.gnome.system.proxy mode 'manual'",
                               }));

    // GNOME now says manual; putting the recorded settings back returns it
    // to the automatic configuration it had.
    std::string manual = fixture("standins/gsettings-auto.txt");
    manual.replace(manual.find("mode 'auto'"), 11, "mode 'manual'");
    desktop.answer("gsettings", {"list-recursively", "org.gnome.system.proxy"}, manual);
    desktop.ran.clear();
    ASSERT_TRUE(runAll(NetworkSetupCommands::restore("Wi-Fi", *before)));
    const auto writes = desktopWrites();
    ASSERT_GE(writes.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(writes.end() - 5, writes.end()),
              (std::vector<std::string>{"org.gnome.system.proxy.http host 'proxy.corp.example'",
                                        "org.gnome.system.proxy.http port 3128",
                                        "org.gnome.system.proxy.https host 'proxy.corp.example'",
                                        "org.gnome.system.proxy.https port 3129", "org.gnome.system.proxy mode 'auto'"}));
    EXPECT_EQ(read("Wi-Fi"), *before);

    desktop.ran.clear();
    ASSERT_EQ(run({"-setwebproxy", "Ethernet", "h", "80"}).status, 0);
    EXPECT_TRUE(desktopWrites().empty()) << "only the service with the default route is the desktop's";
}

// A state file from before GNOME's servers were kept: switching off still
// gives GNOME its mode back, and the servers stay as the slots have them.
TEST_F(NetworkSetupProxies, AStateFileWithoutTheDesktopsServersStillRestoresItsMode)
{
    context.desktop = &desktop;
    std::string manual = fixture("standins/gsettings-auto.txt");
    manual.replace(manual.find("mode 'auto'"), 11, "mode 'manual'");
    desktop.answer("gsettings", {"list-recursively", "org.gnome.system.proxy"}, manual);
    const ProxySlot here{true, "127.0.0.1", 9093, false};
    NetworkSetupStandIn::ProxyState earlier;
    earlier.services["Wi-Fi"] = ServiceProxySettings{here, here};
    earlier.desktopModeBefore = "auto";
    std::string file = earlier.encoded();
    ASSERT_EQ(file.find("desktopServersBefore"), std::string::npos);
    ASSERT_TRUE(AtomicFile::createDirectories(dir.file("support"), 0700));
    test::writeFile(context.proxyStateFile, file);

    ASSERT_TRUE(runAll({{"-setwebproxystate", "Wi-Fi", "off"}, {"-setsecurewebproxystate", "Wi-Fi", "off"}}));
    const auto writes = desktopWrites();
    ASSERT_GE(writes.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(writes.end() - 5, writes.end()),
              (std::vector<std::string>{"org.gnome.system.proxy.http host '127.0.0.1'",
                                        "org.gnome.system.proxy.http port 9093",
                                        "org.gnome.system.proxy.https host '127.0.0.1'",
                                        "org.gnome.system.proxy.https port 9093", "org.gnome.system.proxy mode 'auto'"}));
    const auto state = NetworkSetupStandIn::ProxyState::decode(test::readFile(context.proxyStateFile));
    ASSERT_TRUE(state);
    EXPECT_EQ(state->desktopModeBefore, std::nullopt);
    EXPECT_EQ(state->desktopServersBefore, std::nullopt);
}

TEST_F(NetworkSetupProxies, AnAuthenticatedDesktopProxyIsRefused)
{
    context.desktop = &desktop;
    desktop.answer("gsettings", {"list-recursively", "org.gnome.system.proxy"}, fixture("standins/gsettings-manual.txt"));
    const auto settings = read("Wi-Fi");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->web, (ProxySlot{true, "proxy.corp.example", 3128, true}));
    EXPECT_EQ(settings->secureWeb, (ProxySlot{true, "proxy.corp.example", 3129, false}));
    EXPECT_TRUE(settings->refusalReason());
}

TEST(NetworkSetupStandInContext, WhoseFilesUnderPkexec)
{
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_TRUE(nobody);
    const std::string uid = std::to_string(nobody->pw_uid);
    EXPECT_EQ(NetworkSetupStandIn::pkexecInvoker({{"PKEXEC_UID", uid}}, 1000), std::nullopt)
        << "only a run as root is elevated";
    EXPECT_EQ(NetworkSetupStandIn::pkexecInvoker({{"PKEXEC_UID", "x"}}, 0), std::nullopt);
    EXPECT_EQ(NetworkSetupStandIn::pkexecInvoker({{"PKEXEC_UID", "0"}}, 0), std::nullopt) << "root asked: stay root";
    EXPECT_EQ(NetworkSetupStandIn::pkexecInvoker({}, 0), std::nullopt);

    const auto invoker = NetworkSetupStandIn::pkexecInvoker({{"PKEXEC_UID", uid}}, 0);
    ASSERT_TRUE(invoker);
    EXPECT_EQ(invoker->uid, nobody->pw_uid);
    EXPECT_EQ(invoker->name, "nobody");
    const auto elevated = NetworkSetupStandIn::context({{"PATH", "/usr/bin"}}, invoker);
    EXPECT_EQ(elevated.proxyStateFile,
              ZentrolPaths::join(nobody->pw_dir, ".local/share/Zentrol/networksetup-proxies.json"));
    ASSERT_TRUE(elevated.desktopEnvironment);
    EXPECT_NE(std::find(elevated.desktopEnvironment->begin(), elevated.desktopEnvironment->end(),
                        "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/" + uid + "/bus"),
              elevated.desktopEnvironment->end());

    if (::geteuid() == 0) {
        // Root is given up for good, in a child so the test keeps its own.
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(NetworkSetupStandIn::becomeInvoker(*invoker) && ::geteuid() == nobody->pw_uid &&
                            ::getuid() == nobody->pw_uid && ::setuid(0) != 0
                        ? 0
                        : 1);
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    test::ScopedZentrolHome home;
    const NetworkSetupStandIn::Environment overrides{{"ZENTROL_NETWORKSETUP_STATE", "/tmp/x/state.json"},
                                                     {"ZENTROL_NETWORKSETUP_ROOT", "/fixture"},
                                                     {"ZENTROL_NETWORKSETUP_REQUIRE_ROOT", "1"}};
    const auto user = NetworkSetupStandIn::context(overrides, std::nullopt);
    EXPECT_EQ(user.proxyStateFile, "/tmp/x/state.json");
    EXPECT_EQ(user.roots.sys, "/fixture/sys");
    EXPECT_TRUE(user.demandsRoot);
    EXPECT_FALSE(user.desktopEnvironment);
    EXPECT_EQ(NetworkSetupStandIn::context({}, std::nullopt).proxyStateFile,
              home.path() + "/data/Zentrol/networksetup-proxies.json");
}

}  // namespace
}  // namespace zentrol

namespace zentrol {
namespace {

// The built stand-ins, run the way the app runs the macOS tools: the
// networksetup commands directly, and what needs root through osascript,
// whose pkexec is a fake first on PATH. Like pkexec it clears the
// environment (which ends the demand for root); it keeps only the state
// and fixture overrides, and logs its arguments. FAKE_PKEXEC=126 is a
// dismissed dialog.
class NetworkSetupElevation : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string root = dir.file("machine");
        test::writeNetworkDevice(root + "/sys", "en0", 2, true, true, true, "3c:22:fb:12:34:56");
        test::writeFile(root + "/proc/net/route",
                        "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n"
                        "en0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n");
        script("bin/pkexec", "#!/bin/sh\n"
                             "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$FAKE_LOG\"\n"
                             "[ \"$FAKE_PKEXEC\" = 126 ] && exit 126\n"
                             "exec env -i PKEXEC_UID=\"$(id -u)\" PATH=\"$PATH\" "
                             "ZENTROL_NETWORKSETUP_STATE=\"$ZENTROL_NETWORKSETUP_STATE\" "
                             "ZENTROL_NETWORKSETUP_ROOT=\"$ZENTROL_NETWORKSETUP_ROOT\" \"$@\"\n");
        // GNOME's settings are not this test's to change.
        script("bin/gsettings", "#!/bin/sh\necho 'No such schema “org.gnome.system.proxy”' >&2\nexit 1\n");
        environment = {"PATH=" + dir.file("bin") + ":/usr/bin:/bin", "FAKE_LOG=" + log(),
                       "ZENTROL_NETWORKSETUP_STATE=" + dir.file("state/networksetup-proxies.json"),
                       "ZENTROL_NETWORKSETUP_ROOT=" + root};
    }

    void script(const std::string& name, const std::string& text)
    {
        test::writeFile(dir.file(name), text);
        ::chmod(dir.file(name).c_str(), 0755);
    }

    ToolResult runTool(const std::string& macPath, std::vector<std::string> arguments)
    {
        ToolRequest request{macPath, std::move(arguments)};
        request.environment = environment;
        request.timeoutSeconds = 20;
        return LinuxToolRunner::shared().run(tools.resolve(request));
    }

    std::optional<ServiceProxySettings> read(const std::string& service)
    {
        const auto web = ProxySlot::parse(runTool(toolPath, NetworkSetupCommands::getWebProxy(service)).standardOutput);
        const auto secure =
            ProxySlot::parse(runTool(toolPath, NetworkSetupCommands::getSecureWebProxy(service)).standardOutput);
        if (!web || !secure) return std::nullopt;
        return ServiceProxySettings{*web, *secure};
    }

    // Each command directly; from the first that fails on, all of them in
    // one administrator prompt. The script is kept for the test to read.
    ToolResult run(const Commands& commands, const std::string& prompt)
    {
        for (size_t i = 0; i < commands.size(); ++i) {
            const ToolResult direct = runTool(toolPath, commands[i]);
            if (direct.succeeded() && AsciiText::lowercased(direct.standardOutput).find("error") == std::string::npos)
                continue;
            const Commands rest(commands.begin() + static_cast<std::ptrdiff_t>(i), commands.end());
            adminScript = NetworkSetupCommands::administratorScript(rest, prompt, standIn());
            elevatedLine = NetworkSetupCommands::shellCommand(rest, standIn());
            return runTool("/usr/bin/osascript", {"-e", adminScript});
        }
        return runTool(toolPath, NetworkSetupCommands::listServiceOrder());
    }

    std::string standIn() const { return tools.toolsFolder() + "/networksetup"; }
    std::string log() const { return dir.file("pkexec.log"); }

    static constexpr const char* toolPath = "/usr/sbin/networksetup";
    const ToolTable tools{std::string(ZENTROL_BUNDLE_OUTPUT) + "/Helpers/tools"};
    test::TempDir dir;
    std::vector<std::string> environment;
    std::string adminScript;
    std::string elevatedLine;
};

TEST_F(NetworkSetupElevation, ApplyAndRestoreWhenChangesNeedRoot)
{
    ASSERT_TRUE(runTool(toolPath, {"-setwebproxy", "Wi-Fi", "proxy.corp", "3128"}).succeeded());
    environment.push_back("ZENTROL_NETWORKSETUP_REQUIRE_ROOT=1");

    const auto order = NetworkSetupListParser::parseServiceOrder(
        runTool(toolPath, NetworkSetupCommands::listServiceOrder()).standardOutput);
    const std::string service = NetworkSetupListParser::serviceName("en0", order).value_or("");
    ASSERT_EQ(service, "Wi-Fi");
    const auto previous = read(service);
    ASSERT_TRUE(previous);
    EXPECT_EQ(*previous, (ServiceProxySettings{corp, ProxySlot::off}));

    const std::string journalFile = dir.file("system-proxy-journal.json");
    const SystemProxyJournal journal(Date::fromTimeIntervalSince1970(1.7e9), "127.0.0.1", 9093, {{service, *previous}});
    ASSERT_TRUE(journal.write(journalFile));
    EXPECT_EQ(permissions(journalFile), 0600u);

    const std::string prompt = "Zentrol wants to point “" + service + "” at its local debugging proxy (127.0.0.1:" +
                               std::to_string(9093) + "). The previous settings are restored when you stop capture.";
    const ToolResult applied = run(NetworkSetupCommands::apply(service, "127.0.0.1", 9093), prompt);
    EXPECT_TRUE(applied.succeeded()) << applied.standardError;
    const std::string tool = "'" + standIn() + "'";
    EXPECT_EQ(adminScript, "do shell script \"" + tool + " '-setwebproxy' 'Wi-Fi' '127.0.0.1' '9093' && " + tool +
                               " '-setsecurewebproxy' 'Wi-Fi' '127.0.0.1' '9093'\" with prompt \"Zentrol wants to point "
                               "“Wi-Fi” at its local debugging proxy (127.0.0.1:9093). The previous settings are "
                               "restored when you stop capture.\" with administrator privileges");
    EXPECT_EQ(test::readFile(log()), "/bin/sh\n-c\n" + elevatedLine + "\n");
    const auto current = read(service);
    ASSERT_TRUE(current);
    EXPECT_TRUE(current->web.points("127.0.0.1", 9093));
    EXPECT_TRUE(current->secureWeb.points("127.0.0.1", 9093));
    EXPECT_EQ(SystemProxyJournal::read(journalFile)->previous.at(service), *previous) << "the journal kept the old";

    const auto plan = SystemProxyRecovery::plan(*SystemProxyJournal::read(journalFile), {{service, *current}});
    const ToolResult restored = run(plan.commands, "Zentrol is restoring your previous proxy settings (capture stopped).");
    EXPECT_TRUE(restored.succeeded()) << restored.standardError;
    ASSERT_EQ(SystemProxyRecovery::remainingJournal(*SystemProxyJournal::read(journalFile), plan), std::nullopt);
    std::filesystem::remove(journalFile);
    EXPECT_EQ(read(service)->web, corp);
    EXPECT_FALSE(read(service)->secureWeb.enabled);
}

TEST_F(NetworkSetupElevation, ADismissedPromptChangesNothing)
{
    ASSERT_TRUE(runTool(toolPath, {"-setwebproxy", "Wi-Fi", "proxy.corp", "3128"}).succeeded());
    environment.push_back("ZENTROL_NETWORKSETUP_REQUIRE_ROOT=1");
    environment.push_back("FAKE_PKEXEC=126");
    const ToolResult result = run(NetworkSetupCommands::apply("Wi-Fi", "127.0.0.1", 9093), "prompt");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.standardError.find("-128"), std::string::npos) << result.standardError;
    EXPECT_EQ(read("Wi-Fi"), (ServiceProxySettings{corp, ProxySlot::off}));
}

}  // namespace
}  // namespace zentrol

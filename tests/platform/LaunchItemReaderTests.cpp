#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "core/process/LaunchctlDisabled.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TableToolRunner.h"
#include "tests/support/TestSupport.h"
#include "platform/linux/LaunchItemReader.h"
#include "platform/tools/LaunchctlStandIn.h"
#include "platform/linux/LinuxToolRunner.h"

namespace zentrol {
namespace {

namespace fs = std::filesystem;

// A launchctl in the runner's hands, played by a shell script.
ToolResult runAsLaunchctl(const std::string& script)
{
    ToolRequest request = LaunchctlRunner::request({"print-disabled", "system"});
    request.path = "/bin/sh";
    request.arguments = {"-c", script};
    return LinuxToolRunner::shared().run(request);
}

TEST(LaunchctlRunner, AToolThatNeverClosesItsOutputIsGivenUpAfterThreeSeconds)
{
    const auto result = runAsLaunchctl("echo '\"a\" => disabled'; sleep 30");
    EXPECT_EQ(result.status, ToolResult::Status::timedOut);
    EXPECT_EQ(result.signal, SIGTERM);
    EXPECT_GE(result.durationSeconds, LaunchctlRunner::outputTimeoutSeconds);
    EXPECT_LT(result.durationSeconds, 10);
    EXPECT_EQ(LaunchctlRunner::result(result), std::nullopt) << "not even what was already written";
}

TEST(LaunchctlRunner, AToolThatLingersAfterItsOutputIsEndedButHeard)
{
    const auto result = runAsLaunchctl("echo out; exec >&- 2>&-; sleep 30");
    EXPECT_EQ(result.status, ToolResult::Status::timedOut);
    EXPECT_EQ(result.signal, SIGTERM);
    EXPECT_GE(result.durationSeconds, LaunchctlRunner::exitTimeoutSeconds);
    EXPECT_LT(result.durationSeconds, LaunchctlRunner::outputTimeoutSeconds) << "the exit wait starts at the output's end";
    EXPECT_EQ(LaunchctlRunner::result(result), "out\n");
}

TEST(LaunchctlRunner, ExitStatusIgnoredButTheTextMustBeUtf8)
{
    EXPECT_EQ(LaunchctlRunner::result(runAsLaunchctl("echo failing; exit 3")), "failing\n");
    EXPECT_EQ(LaunchctlRunner::result(runAsLaunchctl("printf 'bad \\377 byte'")), std::nullopt);
    test::TableToolRunner nothing;
    EXPECT_EQ(LaunchctlRunner::run({"print-disabled", "system"}, nothing, ToolTable("/tools")), std::nullopt);
    EXPECT_EQ(nothing.ran, (std::vector<std::string>{"/tools/launchctl print-disabled system"}));
}

// Records the queries and answers each from a table.
struct RecordingLaunchctl {
    std::map<std::string, std::string> answers;
    std::vector<std::string> asked;

    LaunchItemReader::Launchctl function()
    {
        return [this](const std::vector<std::string>& arguments) -> std::optional<std::string> {
            std::string key;
            for (const auto& a : arguments) key += (key.empty() ? "" : " ") + a;
            asked.push_back(key);
            const auto it = answers.find(key);
            if (it == answers.end()) return std::nullopt;
            return it->second;
        };
    }
};

std::string plist(const std::string& label, const std::string& program)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Label</key><string>" + label +
           "</string><key>Program</key><string>" + program + "</string></dict></plist>\n";
}

std::vector<std::string> labels(const std::vector<LaunchItem>& items)
{
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.label);
    return out;
}

TEST(LaunchItemReader, BothQueriesRunEvenForNoDomains)
{
    RecordingLaunchctl launchctl;
    LaunchItemReader::Options options{"/nonexistent", "/home/ann", "", LaunchItemProfile::macOSProfile()};
    EXPECT_TRUE(LaunchItemReader::load({}, 501, options, launchctl.function()).empty());
    EXPECT_EQ(launchctl.asked, (std::vector<std::string>{"print-disabled gui/501", "print-disabled system"}));
}

TEST(LaunchItemReader, LaunchdFoldersWithOverridesOwnersAndOrder)
{
    test::TempDir root;
    const std::string home = "/Users/ann";
    test::writeFile(root.file("Users/ann/Library/LaunchAgents/a.plist"), plist("Alpha.A", "/bin/a"));
    test::writeFile(root.file("Users/ann/Library/LaunchAgents/b.plist"), plist("alpha.b", "/bin/b"));
    test::writeFile(root.file("Users/ann/Library/LaunchAgents/x.PLIST"), plist("upper", "/bin/x"));
    test::writeFile(root.file("Users/ann/Library/LaunchAgents/x.plist.bak"), plist("backup", "/bin/x"));
    test::writeFile(root.file("Users/ann/Library/LaunchAgents/broken.plist"), "not a property list");
    test::writeFile(root.file("Library/LaunchAgents/a.plist"), plist("alpha.a", "/bin/a2"));
    test::writeFile(root.file("Library/LaunchAgents/helper-agent.plist"), plist("com.demo.helper", "/bin/h"));
    fs::create_directories(root.file("Library/LaunchDaemons"));
    fs::copy_file(test::fixturePath("launchitems/launchd/com.demo.helper.plist"),
                  root.file("Library/LaunchDaemons/com.demo.helper.plist"));

    RecordingLaunchctl launchctl;
    launchctl.answers["print-disabled gui/501"] = "disabled services = {\n\t\"com.demo.helper\" => enabled\n}\n";
    launchctl.answers["print-disabled system"] = "disabled services = {\n\t\"com.demo.helper\" => disabled\n}\n";
    const LaunchItemReader::Options options{root.path(), home, "", LaunchItemProfile::macOSProfile()};
    const auto items = LaunchItemReader::load(
        {LaunchItemDomain::userAgents, LaunchItemDomain::globalAgents, LaunchItemDomain::globalDaemons,
         LaunchItemDomain::systemDaemons},
        501, options, launchctl.function());

    EXPECT_EQ(labels(items), (std::vector<std::string>{"Alpha.A", "alpha.a", "alpha.b", "com.demo.helper",
                                                       "com.demo.helper"}))
        << "case-insensitive, ties in scan order; other suffixes and unreadable lists left out";
    const auto& agent = items[3];
    const auto& daemon = items[4];
    EXPECT_EQ(agent.domain, LaunchItemDomain::globalAgents);
    EXPECT_EQ(agent.disabledOverride, false) << "an agent takes the per-user answer";
    EXPECT_EQ(daemon.domain, LaunchItemDomain::globalDaemons);
    EXPECT_EQ(daemon.disabledOverride, true) << "a daemon takes the system answer";
    EXPECT_EQ(daemon.program, "Contents/MacOS/Helper") << "the binary property list is read";
    EXPECT_EQ(daemon.plistPath, root.file("Library/LaunchDaemons/com.demo.helper.plist"));
    EXPECT_FALSE(items[0].disabledOverride);
    EXPECT_TRUE(items[0].owner.has_value());
}

TEST(LaunchItemReader, SystemdFoldersWithoutAliasesAndAutostartEntries)
{
    test::TempDir root;
    const std::string etc = root.file("etc/systemd/system");
    test::writeFile(etc + "/demo-sync.service", test::readFile(test::fixturePath("launchitems/systemd/demo-sync.service")));
    fs::create_symlink("/lib/systemd/system/ssh.service", etc + "/sshd.service");
    fs::create_symlink("/dev/null", etc + "/debug-shell.service");
    fs::create_symlink(etc + "/demo-sync.service", etc + "/dbus-org.demo.Sync.service");
    fs::create_directories(etc + "/multi-user.target.wants");
    test::writeFile(root.file("home/ann/.config/autostart/com.halvora.zentrol.desktop"),
                    test::readFile(test::fixturePath("launchitems/autostart/com.halvora.zentrol.desktop")));
    test::writeFile(root.file("home/ann/.config/autostart/notes.txt"), "not an entry");

    RecordingLaunchctl launchctl;
    launchctl.answers["print-disabled system"] = LaunchctlStandIn::renderDisabled(LaunchctlStandIn::parseUnitFiles(
        test::readFile(test::fixturePath("launchitems/systemctl/list-unit-files.txt"))));
    const LaunchItemReader::Options options{root.path(), "/home/ann", "", LaunchItemProfile::linuxProfile()};
    const auto items = LaunchItemReader::load(
        {LaunchItemDomain::userAgents, LaunchItemDomain::globalDaemons}, 1000, options, launchctl.function());

    ASSERT_EQ(labels(items), (std::vector<std::string>{"com.halvora.zentrol", "debug-shell.service",
                                                       "demo-sync.service"}))
        << "aliases of units left out; a masked unit stays";
    EXPECT_EQ(items[0].domain, LaunchItemDomain::userAgents);
    EXPECT_TRUE(items[1].disabledInPlist) << "masked";
    EXPECT_EQ(items[1].disabledOverride, true);
    EXPECT_EQ(items[2].disabledOverride, false) << "enabled";
    EXPECT_TRUE(items[2].isEnabled());
}

TEST(LaunchctlStandIn, PrintsWhatTheCoreParserReads)
{
    const auto overrides =
        LaunchctlStandIn::parseUnitFiles(test::readFile(test::fixturePath("launchitems/systemctl/list-unit-files.txt")));
    const std::map<std::string, bool> expected{{"console-getty.service", true}, {"cron.service", false},
                                               {"debug-shell.service", true},   {"demo-sync.service", false},
                                               {"getty@.service", false},       {"runtime-on.service", false}};
    EXPECT_EQ(overrides, expected) << "static, alias and transient units have no override; odd names are dropped";
    const std::string text = LaunchctlStandIn::renderDisabled(overrides);
    EXPECT_TRUE(text.starts_with("disabled services = {\n\t\"console-getty.service\" => disabled\n"));
    EXPECT_EQ(LaunchctlDisabled::parse(text), expected);
}

TEST(LaunchctlStandIn, AsksTheRightServiceManager)
{
    test::TableToolRunner runner;
    const std::vector<std::string> list{"list-unit-files", "--type=service", "--no-legend", "--no-pager"};
    runner.answer("systemctl", list, "cron.service enabled enabled\n");
    auto userList = list;
    userList.insert(userList.begin(), "--user");
    runner.answer("systemctl", userList, "pipewire.service disabled enabled\n");
    const LaunchctlStandIn::Context context{&runner, 1000};

    EXPECT_EQ(LaunchctlStandIn::run({"print-disabled", "system"}, context).standardOutput,
              "disabled services = {\n\t\"cron.service\" => enabled\n}\n");
    EXPECT_EQ(LaunchctlStandIn::run({"print-disabled", "gui/1000"}, context).standardOutput,
              "disabled services = {\n\t\"pipewire.service\" => disabled\n}\n");
    EXPECT_NE(LaunchctlStandIn::run({"print-disabled", "gui/1001"}, context).status, 0);
    EXPECT_NE(LaunchctlStandIn::run({"print-disabled", "gui/x"}, context).status, 0);
    EXPECT_NE(LaunchctlStandIn::run({"list"}, context).status, 0);
    EXPECT_EQ(runner.ran.size(), 2u) << "refusals run nothing";
}

TEST(LaunchctlStandIn, TheBuiltToolAnswersThroughTheRunner)
{
    if (!test::onPath("systemctl")) GTEST_SKIP() << "no systemctl";
    const ToolTable tools(std::string(ZENTROL_BUNDLE_OUTPUT) + "/Helpers/tools");
    const auto text = LaunchctlRunner::run({"print-disabled", "system"}, LinuxToolRunner::shared(), tools);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->starts_with("disabled services = {\n")) << *text;
}

}  // namespace
}  // namespace zentrol

// The system proxy controller against the networksetup stand-in, with the
// administrator prompt answered by the test.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "Zentrol/TrafficEngine/SystemProxyController.h"
#include "core/traffic/NetworkSetupCommands.h"
#include "tests/support/TestSupport.h"
#include "tests/traffic/StandInTools.h"

namespace zentrol {
namespace {

using Failure = SystemProxyController::Failure;

class SystemProxies : public testing::Test {
protected:
    ServiceProxySettings read(const std::string& service)
    {
        auto settings = controller.readSettings(service);
        EXPECT_TRUE(settings) << service;
        return settings.value_or(ServiceProxySettings{});
    }
    bool journalExists() const { return std::filesystem::exists(controller.journalPath()); }

    test::TempDir dir;
    test::StandInTools tools;
    SystemProxyController controller{tools, test::StandInTools::table(), dir.file("Inspector")};
    const ProxySlot corp{true, "proxy.corp", 3128, false};
};

TEST_F(SystemProxies, FindsTheServiceOfTheDefaultRoute)
{
    EXPECT_EQ(controller.activeService(), std::optional<std::string>("Wi-Fi"));
}

TEST_F(SystemProxies, JournalsBeforeChangingAndRestoresWhatWasThere)
{
    ASSERT_TRUE(controller.run(NetworkSetupCommands::apply("Wi-Fi", "proxy.corp", 3128), "set up"));
    bool journalledFirst = false;
    tools.beforeRun = [&](const std::string& key) {
        if (key.starts_with("networksetup -setwebproxy ")) journalledFirst = journalExists();
    };
    const auto applied = controller.apply(9093);
    ASSERT_TRUE(applied) << applied.error().errorDescription();
    EXPECT_EQ(*applied, "Wi-Fi");
    EXPECT_TRUE(journalledFirst);
    struct stat st{};
    ASSERT_EQ(::stat(controller.journalPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(read("Wi-Fi").web, (ProxySlot{true, "127.0.0.1", 9093, false}));
    EXPECT_EQ(read("Wi-Fi").secureWeb, (ProxySlot{true, "127.0.0.1", 9093, false}));
    EXPECT_EQ(controller.readJournal()->previous.at("Wi-Fi").web, corp);

    EXPECT_EQ(controller.restore(SystemProxyController::reasonStopped), std::nullopt);
    EXPECT_EQ(read("Wi-Fi").web, corp);
    EXPECT_EQ(read("Wi-Fi").secureWeb, corp);
    EXPECT_FALSE(journalExists());
    // Nothing recorded, nothing to do.
    EXPECT_EQ(controller.restore(SystemProxyController::reasonStopped), std::nullopt);
}

TEST_F(SystemProxies, OnlyWhatFailsDirectlyGoesThroughOnePrompt)
{
    tools.answer["networksetup -setsecurewebproxy Wi-Fi 127.0.0.1 9093"] = [] {
        return test::StandInTools::exited(0, "** Error: Command requires admin privileges.\n");
    };
    std::string script;
    tools.beforeRun = [&](const std::string& key) {
        if (key.starts_with("osascript -e ")) script = key.substr(13);
    };
    tools.answer["osascript -e " + NetworkSetupCommands::administratorScript(
                                       {{"-setsecurewebproxy", "Wi-Fi", "127.0.0.1", "9093"}},
                                       "Zentrol wants to point “Wi-Fi” at its local debugging proxy (127.0.0.1:9093). "
                                       "The previous settings are restored when you stop capture.",
                                       test::StandInTools::table().resolve(ToolRequest{"/usr/sbin/networksetup"}).path)] =
        [] { return test::StandInTools::exited(0, "\n"); };
    const auto applied = controller.apply(9093);
    ASSERT_TRUE(applied) << applied.error().errorDescription() << "\n" << script;
    EXPECT_EQ(read("Wi-Fi").web, (ProxySlot{true, "127.0.0.1", 9093, false}));
}

TEST_F(SystemProxies, PromptOutcomesBecomeSentences)
{
    struct Case {
        const char* name;
        ToolResult osascript;
        std::string message;
    };
    const std::vector<Case> cases{
        {"cancelled", test::StandInTools::exited(1, "", "0:120: execution error: User canceled. (-128)\n"),
         "Cancelled — the proxy settings weren’t changed."},
        {"failed", test::StandInTools::exited(1, "", "  0:120: execution error: Not permitted. (1)\n"),
         "networksetup failed: 0:120: execution error: Not permitted. (1)"},
        {"could not start", ToolResult{}, "Couldn’t ask for administrator approval."},
    };
    const NetworkSetupCommands::CommandList commands{{"-setwebproxystate", "Wi-Fi", "off"}};
    const std::string key =
        "osascript -e " +
        NetworkSetupCommands::administratorScript(
            commands, "why", test::StandInTools::table().resolve(ToolRequest{"/usr/sbin/networksetup"}).path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tools.answer[key] = [answer = c.osascript] { return answer; };
        const auto outcome = controller.runWithAdministratorPrompt(commands, "why");
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error(), Failure::commandFailed(c.message));
    }
}

TEST_F(SystemProxies, CancelledApplyKeepsTheJournalForTheRestore)
{
    tools.answer["networksetup -setwebproxy Wi-Fi 127.0.0.1 9093"] = [] {
        return test::StandInTools::exited(1, "** Error: Command requires admin privileges.\n");
    };
    tools.beforeRun = [&](const std::string& key) {
        if (key.starts_with("osascript")) tools.answer[key] = [] {
            return test::StandInTools::exited(1, "", "0:1: execution error: User canceled. (-128)\n");
        };
    };
    const auto applied = controller.apply(9093);
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error().errorDescription(), "Cancelled — the proxy settings weren’t changed.");
    EXPECT_TRUE(journalExists());
    tools.beforeRun = {};
    // Nothing was changed: the restore runs no command and drops the journal.
    EXPECT_EQ(controller.restore(SystemProxyController::reasonDidNotStart), std::nullopt);
    EXPECT_FALSE(journalExists());
}

TEST_F(SystemProxies, ALeftoverProxyWithoutJournalIsRecordedAsOff)
{
    ASSERT_TRUE(controller.run(NetworkSetupCommands::apply("Wi-Fi", "127.0.0.1", 9093), "set up"));
    ASSERT_TRUE(controller.apply(9093));
    EXPECT_EQ(controller.readJournal()->previous.at("Wi-Fi"), (ServiceProxySettings{ProxySlot::off, ProxySlot::off}));
    EXPECT_EQ(controller.restore(SystemProxyController::reasonStopped), std::nullopt);
    EXPECT_FALSE(read("Wi-Fi").web.enabled);
    EXPECT_FALSE(read("Wi-Fi").secureWeb.enabled);
}

TEST_F(SystemProxies, ASecondApplyKeepsTheFirstRecordedSettings)
{
    ASSERT_TRUE(controller.run(NetworkSetupCommands::apply("Wi-Fi", "proxy.corp", 3128), "set up"));
    ASSERT_TRUE(controller.apply(9093));
    ASSERT_TRUE(controller.apply(9093));
    EXPECT_EQ(controller.readJournal()->previous.at("Wi-Fi").web, corp);
}

// A journal it can't read may be the only record of the user's own
// settings: a restore leaves it and says so, and an apply keeps it aside
// with its mode before it writes a new one.
TEST_F(SystemProxies, AJournalItCannotReadIsNeverWrittenOver)
{
    std::filesystem::create_directories(dir.file("Inspector"));
    const std::string path = controller.journalPath();
    const auto keptSentence = [&](const std::string& kept) {
        return "Zentrol couldn’t read its record of your earlier proxy settings and is restoring nothing from it. "
               "Check your desktop’s proxy settings: they may still send your web traffic to Zentrol’s proxy, which "
               "isn’t running. It was kept as “" + kept + "”.";
    };
    test::writeFile(path, std::string("{\"version\":1,\"previous\":{\"Wi-Fi\"\0\xff", 27));
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    const std::string damaged = test::readFile(path);

    // Restoring (at launch, at quit, at stop) keeps it aside and says what to check.
    EXPECT_EQ(controller.restore(SystemProxyController::reasonStopped), keptSentence(path + ".unreadable"));
    EXPECT_EQ(test::readFile(path + ".unreadable"), damaged);
    struct stat st{};
    ASSERT_EQ(::stat((path + ".unreadable").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(controller.journalExists());
    ASSERT_TRUE(controller.apply(9093));
    ASSERT_TRUE(controller.readJournal()) << "a new journal of the settings read now";
    EXPECT_EQ(controller.restore(SystemProxyController::reasonStopped), std::nullopt);

    // A link to nothing in its place is kept as it is too, never written through or over.
    std::filesystem::create_symlink("/nowhere/zentrol-journal.json", path);
    ASSERT_TRUE(controller.journalExists());
    EXPECT_EQ(controller.restore(SystemProxyController::reasonStopped), keptSentence(path + ".unreadable-2"));
    EXPECT_EQ(std::filesystem::read_symlink(path + ".unreadable-2"), "/nowhere/zentrol-journal.json");

    // Damaged while nothing restored it: a capture that starts keeps it aside first.
    test::writeFile(path, damaged);
    ASSERT_TRUE(controller.apply(9093));
    EXPECT_EQ(test::readFile(path + ".unreadable-3"), damaged);
    ASSERT_TRUE(controller.readJournal());
    EXPECT_EQ(controller.restore(SystemProxyController::reasonStopped), std::nullopt);
}

TEST_F(SystemProxies, KeepsServicesItCannotReadInTheJournal)
{
    ASSERT_TRUE(controller.apply(9093));
    ASSERT_TRUE(controller.run(NetworkSetupCommands::apply("Ethernet", "127.0.0.1", 9093), "set up"));
    auto journal = *controller.readJournal();
    journal.previous["Ethernet"] = ServiceProxySettings{corp, corp};
    ASSERT_TRUE(controller.writeJournal(journal));
    tools.answer["networksetup -getwebproxy Ethernet"] = [] { return test::StandInTools::exited(1, "busy\n"); };

    EXPECT_EQ(controller.restore(SystemProxyController::reasonStopped),
              std::optional<std::string>("Couldn’t read the proxy settings of “Ethernet”."));
    EXPECT_FALSE(read("Wi-Fi").web.enabled);
    const auto remaining = controller.readJournal();
    ASSERT_TRUE(remaining);
    EXPECT_EQ(remaining->previous.size(), 1u);
    EXPECT_TRUE(remaining->previous.contains("Ethernet"));

    // Readable again: put back, and the journal goes.
    tools.answer.clear();
    EXPECT_EQ(controller.restore(SystemProxyController::reasonCrashed), std::nullopt);
    EXPECT_EQ(read("Ethernet").web, corp);
    EXPECT_FALSE(journalExists());
}

TEST_F(SystemProxies, AServiceThatIsGoneIsSkipped)
{
    ASSERT_TRUE(controller.apply(9093));
    auto journal = *controller.readJournal();
    journal.previous["Thunderbolt Bridge"] = ServiceProxySettings{corp, corp};
    ASSERT_TRUE(controller.writeJournal(journal));
    EXPECT_EQ(controller.restore(SystemProxyController::reasonStopped), std::nullopt);
    EXPECT_FALSE(journalExists());
}

TEST_F(SystemProxies, RefusesWithoutAnActiveService)
{
    tools.answer["route -n get default"] = [] { return test::StandInTools::exited(0, "   route to: default\n"); };
    const auto applied = controller.apply(9093);
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error().errorDescription(),
              "Zentrol couldn’t find the active network service (is the Mac online?).");
    EXPECT_FALSE(journalExists());
}

}  // namespace
}  // namespace zentrol

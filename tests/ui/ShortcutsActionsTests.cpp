// The Shortcuts actions: their answers over given readings, and Quit App's
// road from a typed name to the one request it sends.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <csignal>

#include "Zentrol/Live/SharedModels.h"
#include "Zentrol/App/ShortcutsActions.h"
#include "core/alerts/QuitAllowList.h"
#include "core/common/SettingsKeys.h"
#include "platform/linux/ProcessStartTime.h"
#include "tests/support/ChildProcess.h"
#include "tests/ui/MonitorFakes.h"

namespace zentrol {
namespace {

ProcessRow shortcutsActionsRow(int32_t pid, std::string name, std::optional<double> cpu, std::optional<uint64_t> memory, uint32_t uid = 1000)
{
    ProcessRow r;
    r.sample.pid = pid;
    r.sample.name = std::move(name);
    r.sample.uid = uid;
    r.sample.startTime = Date::fromTimeIntervalSince1970(1'700'000'000 + pid);
    r.sample.footprintBytes = memory;
    r.cpuPercent = cpu;
    return r;
}

std::optional<std::string> failure(const IntentResult& result)
{
    if (result) return std::nullopt;
    return result.error().text;
}

TEST(ShortcutsAnswers, MacReadingsAreWholePercentagesOrByteRates)
{
    IntentReadings readings;
    readings.cpu = HostCPUUsage{0.8, 0.5};
    auto cpu = ShortcutsAnswers::macReading(MacReadingMetric::cpu, readings);
    ASSERT_TRUE(cpu);
    EXPECT_EQ(cpu->dialog, "CPU usage: 100%");
    EXPECT_EQ(std::get<double>(cpu->value), 100);
    const std::vector<std::pair<double, std::string>> rounding{{42.5, "43%"}, {0.4, "0%"}, {99.5, "100%"}};
    for (const auto& [v, text] : rounding) EXPECT_EQ(formatted(MacReadingMetric::memory, v), text);
    readings.network = Throughput{2048, 0};
    EXPECT_EQ(ShortcutsAnswers::macReading(MacReadingMetric::download, readings)->dialog, "Network download: 2 KB/s");
    EXPECT_EQ(failure(ShortcutsAnswers::macReading(MacReadingMetric::battery, readings)),
              "Battery charge isn't available on this Mac right now.");
}

TEST(ShortcutsAnswers, TheBusiestAppAndTheHealth)
{
    IntentReadings readings;
    EXPECT_EQ(failure(ShortcutsAnswers::busiestApp(BusiestAppMetric::cpu, readings)),
              "Zentrol couldn't measure any app yet.");
    readings.rows = {shortcutsActionsRow(10, "Mail", 12.5, 100'000'000), shortcutsActionsRow(11, "Slack", 3, 900'000'000)};
    auto cpu = ShortcutsAnswers::busiestApp(BusiestAppMetric::cpu, readings);
    ASSERT_TRUE(cpu);
    EXPECT_EQ(cpu->dialog, "Mail, 12.5% CPU");
    EXPECT_EQ(std::get<std::string>(cpu->value), "Mail");
    auto memory = ShortcutsAnswers::busiestApp(BusiestAppMetric::memory, readings);
    ASSERT_TRUE(memory);
    EXPECT_TRUE(memory->dialog.starts_with("Slack, ")) << memory->dialog;
    readings.health.sentence = "All calm.";
    EXPECT_EQ(ShortcutsAnswers::macHealth(readings)->dialog, "All calm.");
}

TEST(ShortcutsAnswers, PortsAreCheckedAndListenersListed)
{
    for (const int64_t bad : {0LL, -1LL, 65536LL}) {
        SCOPED_TRACE(bad);
        ASSERT_TRUE(ShortcutsAnswers::portRefusal(bad));
        EXPECT_EQ(ShortcutsAnswers::portRefusal(bad)->text, std::to_string(bad) + " isn't a port number (1–65535).");
    }
    EXPECT_FALSE(ShortcutsAnswers::portRefusal(65535));
    IntentReadings readings;
    readings.rows = {shortcutsActionsRow(10, "node", 1, 1), shortcutsActionsRow(11, "postgres", 1, 1, 999), shortcutsActionsRow(0, "kernel", 1, 1)};
    EXPECT_EQ(ShortcutsAnswers::portCandidates(readings, 1000), (std::vector<std::pair<int32_t, std::string>>{{10, "node"}}));

    EXPECT_EQ(ShortcutsAnswers::portAnswer(3000, {})->dialog, "Nothing of yours is listening on 3000.");
    ListeningSocket node{4242, "node", 3000, SocketProtocol::tcp, "*", false};
    ListeningSocket ruby{77, "ruby", 3000, SocketProtocol::tcp, "127.0.0.1", false};
    auto both = ShortcutsAnswers::portAnswer(3000, {node, ruby});
    ASSERT_TRUE(both);
    EXPECT_EQ(both->dialog.substr(0, 10), "Port 3000:");
    EXPECT_EQ(std::get<std::vector<std::string>>(both->value).size(), 2u);
}

TEST(ShortcutsAnswers, AFreshSnapshotNamesProcessesAfterTheirApplications)
{
    MonitorSnapshot snapshot;
    snapshot.rows = {shortcutsActionsRow(10, "gedit", 1, 1), shortcutsActionsRow(11, "xterm", 1, 1)};
    const auto readings = IntentReadings::fromSnapshot(
        snapshot, {{10, "Text Editor", RunningApplication::ActivationPolicy::regular, {}, {}}, {11, "", {}, {}, {}}}, {});
    EXPECT_EQ(readings.rows[0].sample.name, "Text Editor");
    EXPECT_EQ(readings.rows[1].sample.name, "xterm");
}

TEST(ShortcutsAnswers, TheMonitorIsReusedForFifteenSeconds)
{
    test::MonitorRig rig;
    MonitorSnapshot s = rig.snapshot(0.3, {shortcutsActionsRow(10, "Mail", 1, 1)});
    s.includesProcesses = true;
    rig.monitor->apply(s);
    const Date updated = *rig.monitor->lastUpdated();
    EXPECT_TRUE(IntentReadings::isFresh(*rig.monitor, Date::fromTimeIntervalSince1970(updated.timeIntervalSince1970() + 14.9)));
    EXPECT_FALSE(IntentReadings::isFresh(*rig.monitor, Date::fromTimeIntervalSince1970(updated.timeIntervalSince1970() + 15)));
}

// --- Quit App -----------------------------------------------------------------

struct ScriptedConfirmation final : QuitConfirmation {
    std::vector<std::string> asked;
    bool answer = true;
    std::function<void()> whileOpen;
    void confirm(const std::string& message, std::function<void(bool)> reply) override
    {
        asked.push_back(message);
        if (whileOpen) whileOpen();
        reply(answer);
    }
};

struct QuitRig {
    ManualClock clock;
    InMemorySettingsStore settings;
    test::FakeRunningApplications apps;
    ScriptedConfirmation confirmation;
    std::map<int32_t, LiveProcessIdentity> identities;
    std::vector<IntentReadings> fresh;  // what a fresh snapshot gives
    std::unique_ptr<ShortcutsActions> actions;

    QuitRig()
    {
        SharedModels::clear();
        actions = std::make_unique<ShortcutsActions>(ShortcutsActions::Dependencies{
            clock, settings, apps, confirmation,
            [this] {
                MonitorSnapshot s;
                if (!fresh.empty()) s.rows = fresh.front().rows;
                return std::make_pair(s, HealthDiagnosis{});
            },
            [](const auto&) { return std::vector<ListeningSocket>{}; },
            [this](int32_t pid) -> std::optional<LiveProcessIdentity> {
                const auto it = identities.find(pid);
                if (it == identities.end()) return std::nullopt;
                return it->second;
            },
            1000, static_cast<int32_t>(::getpid())});
    }

    IntentResult quit(const std::string& app)
    {
        std::optional<IntentResult> result;
        actions->quitApp(app, [&](IntentResult r) { result = std::move(r); });
        (void)QTest::qWaitFor([&] { return result.has_value(); }, 20000);
        return result ? std::move(*result) : IntentResult(Unexpected{IntentError::failed("no answer")});
    }
    void runningApp(int32_t pid, std::string name, double start)
    {
        apps.apps.push_back({pid, std::move(name), RunningApplication::ActivationPolicy::regular, {}, {1}});
        identities[pid] = {Date::fromTimeIntervalSince1970(start), "x", std::nullopt, 1000};
    }
};

TEST(QuitApp, ATrimmedNameFindsTheRunningAppAsksAndQuitsIt)
{
    QuitRig rig;
    rig.runningApp(500, "Safari", 1000);
    auto result = rig.quit("  safari \n");
    ASSERT_TRUE(result) << result.error().text;
    EXPECT_EQ(result->dialog, "Asked Safari to quit.");
    EXPECT_EQ(rig.confirmation.asked, (std::vector<std::string>{"Quit Safari? Unsaved changes may be lost."}));
    EXPECT_EQ(rig.apps.terminated, std::vector<int32_t>{500});
}

TEST(QuitApp, RefusalsComeBeforeAnythingIsAskedOrSent)
{
    struct Case {
        std::string query, app;
        int32_t pid;
        std::string error;
        bool kernelThread = false;  // a sampled row of the kernel's, not an app
    };
    const std::vector<Case> cases{
        {"   ", "", 0, "No app named “   ” is running."},
        {"Saf", "Safari", 500, "No app named “Saf” is running."},
        {"zentrol", "Zentrol", static_cast<int32_t>(::getpid()), "Use Quit Zentrol instead."},
        {"gnome-shell", "gnome-shell", 900, "Quitting gnome-shell would log you out."},
        {"plasmashell", "plasmashell", 901, "Quitting plasmashell would break Linux. Zentrol won't do it."},
        {"kthreadd", "kthreadd", 2, "kthreadd is part of the operating system.", true},
        {"kworker/R-sync_wq", "kworker/R-sync_wq", 24, "kworker/R-sync_wq is part of the operating system.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        QuitRig rig;
        if (c.kernelThread) {
            IntentReadings readings;
            ProcessRow row = shortcutsActionsRow(c.pid, c.app, 0, std::nullopt, 0);
            row.sample.kernelThread = true;
            readings.rows = {row};
            rig.fresh = {readings};
        } else if (!c.app.empty()) {
            rig.runningApp(c.pid, c.app, 1000);
        }
        EXPECT_EQ(failure(rig.quit(c.query)), c.error);
        EXPECT_TRUE(rig.confirmation.asked.empty());
        EXPECT_TRUE(rig.apps.terminated.empty());
    }
}

TEST(QuitApp, AnAllowListedAppIsNotAskedAboutButStillChecked)
{
    QuitRig rig;
    rig.runningApp(500, "Slack", 1000);
    (void)rig.settings.setData(SettingsKeys::quitAllowList, *QuitAllowList({"slack"}).encoded());
    EXPECT_TRUE(rig.quit("Slack"));
    EXPECT_TRUE(rig.confirmation.asked.empty());

    rig.identities.erase(500);  // it quit meanwhile
    EXPECT_EQ(failure(rig.quit("Slack")), "The process has exited.");
    EXPECT_EQ(rig.apps.terminated.size(), 1u);
}

TEST(QuitApp, AnAppThatQuitsWhileThePromptIsOpenIsNotSignalled)
{
    QuitRig rig;
    rig.runningApp(500, "Safari", 1000);
    rig.confirmation.whileOpen = [&] { rig.identities[500].startTime = Date::fromTimeIntervalSince1970(2000); };
    EXPECT_EQ(failure(rig.quit("Safari")), "The process has exited, and its PID now belongs to another process.");
    EXPECT_TRUE(rig.apps.terminated.empty());
    rig.confirmation.whileOpen = {};
    rig.confirmation.answer = false;
    rig.identities[500].startTime = Date::fromTimeIntervalSince1970(1000);
    EXPECT_EQ(rig.quit("Safari").error().kind, IntentError::Kind::cancelled);
    EXPECT_TRUE(rig.apps.terminated.empty());
}

// The fault: the target came from a row up to 15 s old while the expected
// start time was read afresh, so a pid reused since the sample passed the
// check. The row's own start time is the identity now.
TEST(QuitApp, ASampledProcessIsIdentifiedByItsRowNotByWhatHasThePidNow)
{
    QuitRig rig;
    IntentReadings readings;
    readings.rows = {shortcutsActionsRow(600, "agentd", 0, 1)};
    rig.fresh.push_back(readings);
    // Since the sample, pid 600 ended and a new process took it.
    rig.identities[600] = {Date::fromTimeIntervalSince1970(1'700'000'900), "agentd", std::nullopt, 1000};
    EXPECT_EQ(failure(rig.quit("AGENTD")), "The process has exited, and its PID now belongs to another process.");
}

TEST(QuitApp, ASampledBackgroundProcessGetsSigterm)
{
    test::ChildProcess child({"sleep", "300"});
    ASSERT_TRUE(child.started());
    QuitRig rig;
    ProcessRow sleeper = shortcutsActionsRow(child.pid(), "sleep", 0, 1, static_cast<uint32_t>(::getuid()));
    sleeper.sample.startTime = ProcessStartTime::shared().of(child.pid());
    IntentReadings readings;
    readings.rows = {sleeper};
    rig.fresh.push_back(readings);
    rig.identities[child.pid()] = {sleeper.sample.startTime, "sleep", std::nullopt, static_cast<uint32_t>(::getuid())};
    auto result = rig.quit("sleep");
    ASSERT_TRUE(result) << result.error().text;
    EXPECT_EQ(result->dialog, "Asked sleep to quit.");
    EXPECT_EQ(child.endingSignal(), SIGTERM);
}

}  // namespace
}  // namespace zentrol

#include "Zentrol/Alerts/OptimizeService.h"
#include "Zentrol/Alerts/OptimizeFlowView.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QSignalSpy>

#include <csignal>
#include <filesystem>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "Zentrol/Views/SignalConfirmation.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/MonitorFakes.h"
#include "tests/ui/UiTestSupport.h"
#include "zentrol/platform/LiveProcessIdentity.h"

namespace zentrol {
namespace {

using test::MonitorRig;
using Kind = OptimizeService::PhaseKind;

// Pumps the event loop until `done` holds, for up to 20 s.
bool pumpUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 2000 && !done(); ++i) {
        QSignalSpy never(QCoreApplication::instance(), &QObject::destroyed);
        never.wait(10);
    }
    return done();
}

// A copy of the shell in a folder of its own under /tmp, run as the user
// the monitor rig stands for (1000), the way a user's own build would be.
class UserProgram {
public:
    UserProgram(const std::string& name, const std::string& script)
    {
        char folder[] = "/tmp/zentrol-optimize-XXXXXX";
        if (!::mkdtemp(folder)) return;
        folder_ = folder;
        ::chmod(folder, 0755);
        path_ = folder_ + "/" + name;
        std::filesystem::copy_file("/bin/dash", path_);
        ::chmod(path_.c_str(), 0755);
        if (::geteuid() == 0)
            child_ = std::make_unique<test::ChildProcess>(
                std::vector<std::string>{"setpriv", "--reuid=1000", "--regid=1000", "--clear-groups", path_, "-c", script});
        else
            child_ = std::make_unique<test::ChildProcess>(std::vector<std::string>{path_, "-c", script});
        // Until exec has happened the pid still shows setpriv.
        for (int i = 0; i < 400; ++i) {
            identity_ = LiveProcessIdentity::read(child_->pid());
            if (identity_ && identity_->name == name && identity_->startTime) break;
            identity_.reset();
            ::usleep(5000);
        }
    }
    ~UserProgram()
    {
        if (child_ && child_->pid() > 0) ::kill(child_->pid(), SIGKILL);
        child_.reset();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    bool ready() const { return identity_.has_value(); }
    pid_t pid() const { return child_->pid(); }
    test::ChildProcess& child() { return *child_; }
    const LiveProcessIdentity& identity() const { return *identity_; }

    ProcessRow row(double cpu) const
    {
        ProcessRow row;
        row.sample.pid = pid();
        row.sample.ppid = static_cast<int32_t>(::getpid());
        row.sample.name = identity_->name;
        row.sample.path = identity_->path;
        row.sample.uid = identity_->uid;
        row.sample.startTime = identity_->startTime;
        row.sample.residentBytes = 3 << 20;
        row.cpuPercent = cpu;
        return row;
    }

private:
    std::string folder_;
    std::string path_;
    std::unique_ptr<test::ChildProcess> child_;
    std::optional<LiveProcessIdentity> identity_;
};

bool runsAsRigUser() { return ::geteuid() == 0 || ::geteuid() == 1000; }

// Samples `rows` every 5 s for `seconds`, as the monitor's loop would.
void sampleFor(MonitorRig& rig, const std::vector<ProcessRow>& rows, double seconds)
{
    for (double t = 0; t <= seconds; t += 5) {
        MonitorSnapshot s = rig.snapshot(0.5, rows);
        s.includesProcesses = true;
        rig.monitor->apply(s);
        rig.clock.advance(5);
    }
}

TEST(OptimizeService, ProposesARunawayLoopPausesItAndResumesItByItself)
{
    if (!runsAsRigUser()) GTEST_SKIP() << "needs root or uid 1000";
    UserProgram spin("spin", "while :; do :; done");
    ASSERT_TRUE(spin.ready());
    MonitorRig rig([](InMemorySettingsStore& s) {
        s.setDouble(OptimizeService::runawaySecondsKey, 60);
        s.setDouble(OptimizeService::autoResumeSecondsKey, 2);
    });
    OptimizeService service(*rig.monitor);
    service.setLaunchItemsReader([] { return std::vector<LaunchItem>{}; });
    service.setMeasureDelays(0, 0);
    sampleFor(rig, {spin.row(99)}, 70);

    service.startScan();
    EXPECT_EQ(service.phase().kind, Kind::scanning);
    ASSERT_TRUE(pumpUntil([&] { return service.phase().kind == Kind::ready; }));
    ASSERT_TRUE(service.plan());
    const OptimizeProposal* runaway = nullptr;
    for (const auto& p : service.plan()->proposals)
        if (p.kind == OptimizeActionKind::pauseRunaway && p.pid == spin.pid()) runaway = &p;
    ASSERT_NE(runaway, nullptr) << "the busy loop is proposed";
    EXPECT_TRUE(service.selection().contains(runaway->id())) << "and chosen by default";
    EXPECT_EQ(runaway->startTime, spin.identity().startTime);

    service.setSelection({runaway->id()});
    std::vector<std::string> steps;
    QObject::connect(&service, &OptimizeService::phaseChanged, [&] { steps.push_back(service.phase().step); });
    service.apply(service.selectedProposals());
    ASSERT_TRUE(pumpUntil([&] { return service.phase().kind == Kind::done; }));
    ASSERT_EQ(service.outcomes().size(), 1u);
    EXPECT_EQ(service.outcomes()[0].status, OptimizeOutcome::Status::done());
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps[0], "Starting…");
    EXPECT_EQ(steps[1], "Pausing spin…");
    EXPECT_EQ(steps[2], "Measuring…");
    EXPECT_TRUE(pumpUntil([&] { return test::processState(spin.pid()) == 'T'; }));
    EXPECT_TRUE(service.autoResume().contains(spin.pid()));
    EXPECT_TRUE(service.before() && service.after());

    // Two seconds later it runs again, and the planned resume is gone.
    ASSERT_TRUE(pumpUntil([&] { return test::processState(spin.pid()) != 'T'; }));
    EXPECT_EQ(test::processState(spin.pid()), 'R');
    EXPECT_TRUE(service.autoResume().empty());
    EXPECT_TRUE(rig.monitor->suspendedPIDs().empty());
}

// The Apply sheet lists the proposals as they were when it opened; the two
// loops cross under it and a scan then proposes the other one, and Apply
// still pauses only what the sheet listed (or reports it gone).
TEST(OptimizeService, TheApplySheetActsOnTheProposalsItListed)
{
    if (!runsAsRigUser()) GTEST_SKIP() << "needs root or uid 1000";
    // The ended loop's pid stays free only while no test hands out pids of its choosing.
    const test::TestLock choosing("chosen-pids");
    enum class First { crossed, ended, endedNotYetReaped };
    for (const First what : {First::crossed, First::ended, First::endedNotYetReaped}) {
        const bool endFirst = what != First::crossed;
        SCOPED_TRACE(what == First::crossed ? "the loops crossed"
                     : what == First::ended ? "the listed loop ended"
                                            : "the listed loop ended, not yet reaped");
        auto first = std::make_unique<UserProgram>("spinfirst", "while :; do :; done");
        UserProgram second("spinsecond", "while :; do :; done");
        ASSERT_TRUE(first->ready() && second.ready());
        const pid_t firstPID = first->pid();
        MonitorRig rig([](InMemorySettingsStore& s) { s.setDouble(OptimizeService::runawaySecondsKey, 60); });
        OptimizeService service(*rig.monitor);
        service.setLaunchItemsReader([] { return std::vector<LaunchItem>{}; });
        service.setMeasureDelays(0, 0);
        sampleFor(rig, {first->row(99), second.row(0)}, 70);
        service.startScan();
        ASSERT_TRUE(pumpUntil([&] { return service.phase().kind == Kind::ready; }));
        OptimizeFlowView flow(service);
        flow.resize(640, 720);
        flow.show();
        flow.requestApply();
        QPointer<ConfirmationAlert> sheet = flow.confirmation();
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet->message().contains("spinfirst")) << sheet->message().toStdString();
        EXPECT_FALSE(sheet->message().contains("spinsecond"));

        // Under the sheet: the first backs off (or ends) as the second spins,
        // and a scan proposes the second instead.
        std::vector<ProcessRow> rows{second.row(99)};
        if (what == First::ended) {
            first.reset();
        } else if (what == First::endedNotYetReaped) {
            // Its parent, this test, reaps it only when `first` goes.
            ASSERT_EQ(::kill(firstPID, SIGKILL), 0);
            ASSERT_TRUE(pumpUntil([&] { return test::processState(firstPID) == 'Z'; }));
        } else {
            rows.push_back(first->row(0));
        }
        sampleFor(rig, rows, 130);
        service.startScan();
        ASSERT_TRUE(pumpUntil([&] { return service.phase().kind == Kind::ready; }));
        bool secondProposed = false;
        for (const auto& p : service.plan()->proposals) secondProposed |= p.pid == second.pid();
        ASSERT_TRUE(secondProposed);

        ASSERT_TRUE(sheet);
        ASSERT_TRUE(test::clickAlertButton(sheet, "Apply"));
        ASSERT_TRUE(pumpUntil([&] { return service.phase().kind == Kind::done; }));
        ASSERT_EQ(service.outcomes().size(), 1u);
        EXPECT_EQ(service.outcomes()[0].name, "spinfirst");
        if (endFirst) {
            EXPECT_EQ(service.outcomes()[0].status, OptimizeOutcome::Status::failed("it already quit"));
        } else {
            EXPECT_EQ(service.outcomes()[0].status, OptimizeOutcome::Status::done());
            EXPECT_TRUE(pumpUntil([&] { return test::processState(firstPID) == 'T'; }));
        }
        EXPECT_EQ(test::processState(second.pid()), 'R') << "the second loop is never paused";
        rig.monitor->resumeAllSuspended();
    }
}

// Two idle apps quit as soon as Apply asks them to, and their parent (this
// test) reaps them only later: each is done from the moment it exited.
TEST(OptimizeService, AnAppThatQuitIsDoneBeforeItIsReaped)
{
    if (!runsAsRigUser()) GTEST_SKIP() << "needs root or uid 1000";
    UserProgram first("b87first", "while :; do sleep 5; done");
    UserProgram second("b87second", "while :; do sleep 5; done");
    ASSERT_TRUE(first.ready() && second.ready());
    MonitorRig rig;
    std::vector<ProcessRow> rows;
    rig.apps.windowList.emplace();
    for (const UserProgram* program : {&first, &second}) {
        RunningApplication app;
        app.pid = program->pid();
        app.localizedName = program->identity().name;
        app.windows = {static_cast<uint32_t>(app.pid)};
        rig.apps.apps.push_back(app);
        rig.apps.windowList->push_back({app.pid, true, 800, 600, false});  // minimised
        ProcessRow row = program->row(0);
        row.sample.residentBytes = 2ull << 30;
        rows.push_back(row);
    }
    rig.apps.onTerminate = [](const RunningApplication& app) {
        ::kill(app.pid, SIGTERM);
        for (int i = 0; i < 2000 && test::processState(app.pid) != 'Z'; ++i) ::usleep(5000);
    };
    sampleFor(rig, rows, 130);
    OptimizeService service(*rig.monitor);
    service.setLaunchItemsReader([] { return std::vector<LaunchItem>{}; });
    service.setMeasureDelays(0, 0);
    service.startScan();
    ASSERT_TRUE(pumpUntil([&] { return service.phase().kind == Kind::ready; }));
    std::set<std::string> quits;
    for (const auto& p : service.plan()->proposals)
        if (p.kind == OptimizeActionKind::quitIdleApp) quits.insert(p.id());
    ASSERT_EQ(quits.size(), 2u);
    service.setSelection(quits);

    OptimizeFlowView flow(service);
    flow.resize(640, 720);
    flow.show();
    flow.requestApply();
    ASSERT_TRUE(flow.confirmation());
    ASSERT_TRUE(test::clickAlertButton(flow.confirmation(), "Apply"));
    ASSERT_TRUE(pumpUntil([&] { return service.phase().kind == Kind::done; }));
    ASSERT_EQ(service.outcomes().size(), 2u);
    for (const auto& outcome : service.outcomes()) {
        SCOPED_TRACE(outcome.name);
        EXPECT_EQ(outcome.status, OptimizeOutcome::Status::done());
    }
    EXPECT_EQ(OptimizeSummary::actionsLine(service.outcomes()), "2 actions done.");
    QApplication::processEvents();
    test::expectPainted(&flow, {"2 actions done."});
    EXPECT_EQ(test::processState(first.pid()), 'Z') << "neither was reaped meanwhile";
    EXPECT_EQ(test::processState(second.pid()), 'Z');
}

TEST(OptimizeService, PauseChecksTheStartTheCallerSawBeforeStopping)
{
    if (!runsAsRigUser()) GTEST_SKIP() << "needs root or uid 1000";
    UserProgram spin("spin", "while :; do :; done");
    ASSERT_TRUE(spin.ready());
    MonitorRig rig;
    OptimizeService service(*rig.monitor);
    sampleFor(rig, {spin.row(99)}, 5);
    const Date seen = *spin.identity().startTime;

    EXPECT_EQ(service.pause(spin.pid(), seen.addingTimeInterval(-40), std::nullopt),
              "The process has exited, and its PID now belongs to another process.");
    EXPECT_TRUE(service.pause(spin.pid(), std::nullopt, std::nullopt).has_value()) << "no start time, no signal";
    EXPECT_NE(test::processState(spin.pid()), 'T');
    EXPECT_TRUE(rig.monitor->suspendedPIDs().empty());

    // The right process is paused; resuming by hand withdraws the planned resume.
    EXPECT_EQ(service.pause(spin.pid(), seen, 600), std::nullopt);
    EXPECT_TRUE(pumpUntil([&] { return test::processState(spin.pid()) == 'T'; }));
    EXPECT_EQ(service.autoResume().at(spin.pid()), rig.clock.now().addingTimeInterval(600));
    EXPECT_EQ(service.resume(spin.pid()), std::nullopt);
    EXPECT_TRUE(service.autoResume().empty());
    EXPECT_TRUE(pumpUntil([&] { return test::processState(spin.pid()) == 'R'; }));
}

TEST(OptimizeService, ClosingHelpersSignalsOnlyTheProcessesTheScanSaw)
{
    if (!runsAsRigUser()) GTEST_SKIP() << "needs root or uid 1000";
    UserProgram kept("helper", "while :; do sleep 0.2; done");
    UserProgram closed("helper", "while :; do sleep 0.2; done");
    UserProgram unknown("helper", "while :; do sleep 0.2; done");
    ASSERT_TRUE(kept.ready() && closed.ready() && unknown.ready());
    MonitorRig rig;
    OptimizeService service(*rig.monitor);

    OptimizeProposal proposal;
    proposal.kind = OptimizeActionKind::quitOrphanedHelpers;
    proposal.name = "helper";
    proposal.pid = closed.pid();
    proposal.pids = {kept.pid(), closed.pid(), unknown.pid(), test::exitedPID()};
    proposal.members = {
        // Its pid names a process that started later than the scan saw: a reused pid.
        {kept.pid(), kept.identity().startTime->addingTimeInterval(-30)},
        {closed.pid(), closed.identity().startTime},
        {unknown.pid(), std::nullopt},
        {test::exitedPID(), Date::fromTimeIntervalSince1970(1'700'000'000)},
    };
    std::optional<OptimizeOutcome::Status> status;
    service.apply(proposal, [&](OptimizeOutcome::Status s) { status = std::move(s); });
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, OptimizeOutcome::Status::failed("1 couldn't be closed")) << "the one without a start time";
    EXPECT_EQ(closed.child().endingSignal(), SIGTERM);
    EXPECT_FALSE(kept.child().exited());
    EXPECT_FALSE(unknown.child().exited());
}

TEST(OptimizeService, PurgeEndsInAStatusAndNeverWaitsForever)
{
    struct Case {
        const char* name;
        OptimizeService::PurgeCommand command;
        OptimizeOutcome::Status expected;
    };
    const std::vector<Case> cases{
        {"success", {"true", {}, 10}, OptimizeOutcome::Status::done()},
        {"prompt dismissed", {"sh", {"-c", "echo 'Error executing command as another user: Request dismissed' >&2; exit 126"}, 10},
         OptimizeOutcome::Status::cancelled()},
        {"other error", {"sh", {"-c", "echo 'Not authorized' >&2; exit 127"}, 10},
         OptimizeOutcome::Status::failed("purge didn't run")},
        {"no such program", {"/nonexistent/pkexec", {}, 10}, OptimizeOutcome::Status::failed("couldn't start purge")},
        {"prompt left open", {"sleep", {"30"}, 0.3}, OptimizeOutcome::Status::failed("purge didn't finish in time")},
    };
    MonitorRig rig;
    OptimizeService service(*rig.monitor);
    OptimizeProposal purge;
    purge.kind = OptimizeActionKind::purgeMemory;
    purge.name = "Free inactive memory";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.setPurgeCommand(c.command);
        std::optional<OptimizeOutcome::Status> status;
        service.apply(purge, [&](OptimizeOutcome::Status s) { status = std::move(s); });
        ASSERT_TRUE(pumpUntil([&] { return status.has_value(); }));
        EXPECT_EQ(*status, c.expected);
    }
    EXPECT_EQ(OptimizeService::purgeStatus(1, false, "execution error: User canceled. (-128)"),
              OptimizeOutcome::Status::cancelled());
}

TEST(OptimizeService, PhasesAndSettings)
{
    MonitorRig rig;
    OptimizeService service(*rig.monitor);
    int reads = 0;
    service.setLaunchItemsReader([&] {
        ++reads;
        return std::vector<LaunchItem>{};
    });
    service.setMeasureDelays(0, 0);
    service.apply(service.selectedProposals());
    EXPECT_EQ(service.phase().kind, Kind::idle) << "nothing selected, nothing happens";

    service.startScan();
    service.startScan();  // ignored while scanning
    ASSERT_TRUE(pumpUntil([&] { return service.phase().kind == Kind::ready; }));
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(service.selection(), service.plan()->defaultSelection());
    service.startScan();
    ASSERT_TRUE(pumpUntil([&] { return service.phase().kind == Kind::ready; }));
    EXPECT_EQ(reads, 1) << "launch agents are read at most every 300 s";
    rig.clock.advance(301);
    service.startScan();
    ASSERT_TRUE(pumpUntil([&] { return service.phase().kind == Kind::ready; }));
    EXPECT_EQ(reads, 2);

    struct Stored {
        const char* name;
        std::function<void(InMemorySettingsStore&)> store;
        std::function<bool(const OptimizeSettings&)> holds;
    };
    const std::vector<Stored> table{
        {"defaults", [](auto&) {}, [](const OptimizeSettings& s) {
             return s.idleAppMinimumBytes == 1'073'741'824 && s.runawayCPUPercent == 80 && s.runawayDuration == 120 &&
                    s.autoResumeAfter == 600.0;
         }},
        {"bytes 0", [](auto& st) { st.setInteger(OptimizeService::idleAppBytesKey, 0); },
         [](const OptimizeSettings& s) { return s.idleAppMinimumBytes == 1'073'741'824; }},
        {"bytes -5", [](auto& st) { st.setInteger(OptimizeService::idleAppBytesKey, -5); },
         [](const OptimizeSettings& s) { return s.idleAppMinimumBytes == 1'073'741'824; }},
        {"cpu 0", [](auto& st) { st.setDouble(OptimizeService::runawayCPUKey, 0); },
         [](const OptimizeSettings& s) { return s.runawayCPUPercent == 80; }},
        {"resume 0", [](auto& st) { st.setDouble(OptimizeService::autoResumeSecondsKey, 0); },
         [](const OptimizeSettings& s) { return !s.autoResumeAfter; }},
        {"resume 300", [](auto& st) { st.setInteger(OptimizeService::autoResumeSecondsKey, 300); },
         [](const OptimizeSettings& s) { return s.autoResumeAfter == 300.0; }},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.name);
        InMemorySettingsStore settings;
        c.store(settings);
        EXPECT_TRUE(c.holds(OptimizeService::readSettings(settings)));
    }
}

// What a scan reads of the desktop: an app's own windows that are big enough
// to be real ones, which of them are on screen, and who keeps the machine
// awake (logind's inhibitors by default).
TEST(OptimizeService, ScanWeighsWindowSizesMinimisedWindowsAndPowerAssertions)
{
    MonitorRig rig;
    struct App {
        int32_t pid;
        const char* name;
        std::vector<DesktopWindow> windows;
    };
    const std::vector<App> apps{
        {4200, "Editor", {{4200, true, 59, 400, true}, {4200, true, 400, 39, true}}},  // slivers only
        {4201, "Mail", {{4201, true, 800, 600, false}}},                               // minimised
        {4202, "Music", {{4202, true, 800, 600, false}}},                              // playing
        {4203, "Notes", {{4203, true, 800, 600, true}, {4203, true, std::nullopt, std::nullopt, false}}},
        {4204, "Board", {{4204, false, 800, 600, true}, {4204, true, std::nullopt, std::nullopt, false}}},
    };
    std::vector<ProcessRow> rows;
    rig.apps.windowList.emplace();
    for (const App& app : apps) {
        RunningApplication running;
        running.pid = app.pid;
        running.localizedName = app.name;
        running.windows = {static_cast<uint32_t>(app.pid)};
        rig.apps.apps.push_back(running);
        rig.apps.windowList->insert(rig.apps.windowList->end(), app.windows.begin(), app.windows.end());
        ProcessRow row = test::userAppRow(app.pid, app.name, 0, 2ull << 30);
        row.sample.path = std::string("/home/user/Apps/") + app.name + "/" + app.name;
        rows.push_back(row);
    }
    sampleFor(rig, rows, 130);

    OptimizeService service(*rig.monitor);
    service.setLaunchItemsReader([] { return std::vector<LaunchItem>{}; });
    service.setPowerAssertionsReader([] {
        PowerAssertion playing;
        playing.pid = 4202;
        playing.type = "PreventUserIdleDisplaySleep";
        return std::vector<PowerAssertion>{playing};
    });
    const auto [all, onScreen] = service.windowCounts();
    EXPECT_FALSE(all.contains(4200)) << "a window 59 points wide or 39 high is no window";
    EXPECT_EQ(all.at(4201), 1);
    EXPECT_FALSE(onScreen.contains(4201));
    EXPECT_EQ(all.at(4203), 2) << "a window of unknown size counts";
    EXPECT_EQ(onScreen.at(4203), 1);
    EXPECT_EQ(all.at(4204), 1) << "a dock or panel window is not the app's own";
    EXPECT_FALSE(onScreen.contains(4204));

    service.startScan();
    ASSERT_TRUE(pumpUntil([&] { return service.phase().kind == Kind::ready; }));
    std::map<std::string, const OptimizeProposal*> quits;
    for (const auto& p : service.plan()->proposals)
        if (p.kind == OptimizeActionKind::quitIdleApp) quits[p.name] = &p;
    std::map<std::string, std::string> skipped;
    for (const auto& s : service.plan()->skipped) skipped[s.name] = s.reason;
    ASSERT_TRUE(quits.contains("Editor")) << "no real window: idle";
    EXPECT_TRUE(quits.at("Editor")->selectedByDefault);
    ASSERT_TRUE(quits.contains("Mail")) << "only a minimised window";
    EXPECT_FALSE(quits.at("Mail")->selectedByDefault);
    EXPECT_EQ(skipped["Music"], "is keeping the Mac awake (playing or working)");
    EXPECT_EQ(skipped["Notes"], "has a window on screen");
    EXPECT_TRUE(quits.contains("Board"));
}

TEST(AppActivityTracker, RemembersTheLastOtherAppAndPrunesPastFourHundred)
{
    AppActivityTracker tracker(4242);
    const Date t = Date::fromTimeIntervalSince1970(1'750'000'000);
    tracker.record(100, t);
    tracker.record(4242, t.addingTimeInterval(1));
    EXPECT_EQ(tracker.lastOtherApp(), 100);
    EXPECT_EQ(tracker.lastActivated().at(4242), t.addingTimeInterval(1));
    for (int32_t pid = 1000; tracker.lastActivated().size() < 400; ++pid) tracker.record(pid, t);
    auto running = [] { return std::set<int32_t>{100, 5000}; };
    tracker.record(100, t, running);  // already known: still 400
    EXPECT_EQ(tracker.lastActivated().size(), 400u);
    tracker.record(5000, t, running);
    EXPECT_EQ(tracker.lastActivated().size(), 2u);
}

}  // namespace
}  // namespace zentrol

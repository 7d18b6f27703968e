// The live monitor on a hand-driven loop: its schedule, the order and effect
// of applying a tick, its settings, and its paused processes (real children).
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/HardwareStore.h"
#include "core/alerts/AlertRuleConfig.h"
#include "core/common/SettingsKeys.h"
#include "core/process/SuspendLedger.h"
#include "platform/linux/ProcessStartTime.h"
#include "platform/linux/SignalDelivery.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/MonitorFakes.h"

namespace zentrol {
namespace {

using test::MonitorRig;
using State = SamplingLoop::State;

ProcessRow busyRow(int32_t pid, std::string name, double cpu, std::optional<Date> start = {})
{
    ProcessRow row;
    row.sample.pid = pid;
    row.sample.name = std::move(name);
    row.sample.uid = 1000;
    row.sample.startTime = start ? start : Date::fromTimeIntervalSince1970(1'700'000'000 + pid);
    row.sample.residentBytes = 1 << 20;
    row.cpuPercent = cpu;
    return row;
}

AlertRuleSet withCPURule(double durationSeconds)
{
    AlertRuleSet rules = AlertRuleSet::migrated(false, 80, 30);
    rules.setRule(AlertRuleConfig::clamped(AlertKind::cpu, true, 80, durationSeconds));
    return rules;
}

// --- The loop and its schedule ----------------------------------------------

TEST(MonitorLoop, StartsInTheBackgroundAndMovesToTheForegroundWhenTheWindowShows)
{
    MonitorRig rig;
    auto& m = *rig.monitor;
    EXPECT_FALSE(m.isForeground());
    ASSERT_EQ(rig.source->pending.size(), 1u) << "the constructor starts with a full tick";
    EXPECT_TRUE(rig.source->requests[0].includeProcesses);
    rig.answer();
    EXPECT_EQ(rig.sleeper.pendingSeconds(), 5.0) << "background: no settling pause, 5 s";
    EXPECT_DOUBLE_EQ(rig.sleeper.waits.front().tolerance, 1.0) << "20 % in the background";

    m.setSurface("main", true);
    EXPECT_TRUE(m.isForeground());
    EXPECT_TRUE(rig.sleeper.waits.empty()) << "the background wait is cancelled";
    ASSERT_EQ(rig.source->pending.size(), 1u) << "a new loop starts with a full tick";
    EXPECT_EQ(rig.source->requests.back().readings, HostReadings::all());
    rig.answer();
    EXPECT_EQ(rig.sleeper.pendingSeconds(), 0.5) << "the foreground settles 0.5 s first";
    rig.sleeper.fire(&rig.clock);
    EXPECT_EQ(rig.sleeper.pendingSeconds(), 2.0) << "then the interval, two by default";
    EXPECT_NEAR(rig.sleeper.waits.front().tolerance, 0.2, 1e-12);
    rig.sleeper.fire(&rig.clock);
    ASSERT_EQ(rig.source->pending.size(), 1u);
    EXPECT_TRUE(rig.source->requests.back().includeProcesses) << "every foreground tick samples processes";
}

TEST(MonitorLoop, ASurfaceShownTwiceAndHiddenOnceLeavesNoneVisible)
{
    MonitorRig rig;
    rig.monitor->setSurface("main", true);
    rig.monitor->setSurface("main", true);
    rig.monitor->setSurface("main", false);
    EXPECT_FALSE(rig.monitor->isForeground());
    EXPECT_TRUE(rig.monitor->visibleSurfaces().empty());
}

TEST(MonitorLoop, BackgroundPeriodsFollowTheEnergyGuard)
{
    MonitorRig rig;
    auto& m = *rig.monitor;
    EXPECT_EQ(m.loopPlan(false), (SamplingLoop::Plan{5, 1}));
    EXPECT_EQ(m.loopPlan(true).period, 2);
    EnergyGuardPolicy guard;
    guard.lowPowerMode = true;
    m.setEnergyGuardPolicy(guard);
    EXPECT_EQ(m.loopPlan(false).period, 15);
    EXPECT_EQ(m.loopPlan(true).period, 5);
    guard.lowPowerMode = false;
    guard.thermal = ThermalLevel::fair;
    m.setEnergyGuardPolicy(guard);
    EXPECT_EQ(m.loopPlan(false).period, 5) << "a fair thermal state leaves the periods alone";
}

TEST(MonitorLoop, TheBackgroundSamplesProcessesOnlyWhenTheRulesNeedThem)
{
    MonitorRig rig([](InMemorySettingsStore& s) {
        (void)s.setData(SettingsKeys::alertRules, *withCPURule(120).jsonData());
    });
    auto& m = *rig.monitor;
    m.setMenuBarDemand({MenuBarMetric::cpu}, false, true);
    rig.timeline->setEnabled(false);
    rig.answer();  // the first full tick
    int withProcesses = 0, total = 0;
    for (int i = 0; i < 24; ++i) {  // two minutes of 5 s waits
        ASSERT_TRUE(rig.sleeper.fire(&rig.clock));
        ASSERT_EQ(rig.source->pending.size(), 1u);
        ++total;
        if (rig.source->pending.front().request.includeProcesses) ++withProcesses;
        rig.answer();
    }
    EXPECT_EQ(withProcesses, 2) << "a CPU rule of 120 s samples processes about every 60 s";
    EXPECT_EQ(total, 24);
}

TEST(MonitorLoop, BackgroundReadingsAskOnlyForWhatIsShownOrNeeded)
{
    MonitorRig rig;
    auto& m = *rig.monitor;
    rig.timeline->setEnabled(false);
    m.setMenuBarDemand({MenuBarMetric::cpu}, false, true);
    EXPECT_EQ(m.backgroundReadings(), HostReadings::none()) << "no widget writer: no widget needs them";
    m.setMenuBarDemand({MenuBarMetric::cpu, MenuBarMetric::network, MenuBarMetric::battery}, false, true);
    EXPECT_EQ(m.backgroundReadings(), HostReadings::network().unionWith(HostReadings::power()));
    m.setMenuBarDemand({MenuBarMetric::cpu}, true, true);
    EXPECT_EQ(m.backgroundReadings(), HostReadings::all()) << "the dashboard needs everything";
    m.setSurface("palette-panel", true);
    EXPECT_EQ(m.backgroundReadings(), HostReadings::all());
}

TEST(MonitorLoop, StopsWhenNothingNeedsBackgroundSamplesAndStartsWhenARuleIsEnabled)
{
    MonitorRig rig;
    auto& m = *rig.monitor;
    rig.answer();
    rig.timeline->setEnabled(false);
    m.setMenuBarDemand({}, false, false);
    EXPECT_EQ(m.loopState(), State::stopped);
    EXPECT_TRUE(rig.sleeper.waits.empty());

    m.setAlertRules(withCPURule(60));
    EXPECT_NE(m.loopState(), State::stopped) << "an enabled rule needs background samples";
    EXPECT_EQ(rig.source->pending.size(), 1u);
    rig.answer();
    m.setAlertRules(AlertRuleSet::migrated(false, 80, 30));
    EXPECT_EQ(m.loopState(), State::stopped);
}

TEST(MonitorLoop, ATickOfACancelledLoopIsNotApplied)
{
    MonitorRig rig;
    auto& m = *rig.monitor;
    m.setSurface("main", true);
    rig.answer();
    const int64_t applied = m.tickCount();
    rig.sleeper.fire(&rig.clock);
    rig.sleeper.fire(&rig.clock);
    ASSERT_EQ(rig.source->pending.size(), 1u) << "a tick in progress";
    m.setInterval(SamplingInterval::five);
    ASSERT_EQ(rig.source->pending.size(), 2u) << "the new loop starts with its own full tick";
    rig.answer(0.9);  // the old tick's sample
    EXPECT_EQ(m.tickCount(), applied) << "dropped";
    EXPECT_TRUE(rig.sleeper.waits.empty()) << "and the old loop goes no further";
    rig.answer(0.3);
    EXPECT_EQ(m.tickCount(), applied + 1);
    EXPECT_EQ(rig.sleeper.pendingSeconds(), 0.5);
    rig.sleeper.fire(&rig.clock);
    EXPECT_EQ(rig.sleeper.pendingSeconds(), 5.0) << "the new interval";
    EXPECT_EQ(rig.settings.exactNumber(SettingsKeys::samplingInterval), 5.0);
}

// --- Applying a tick ---------------------------------------------------------

TEST(MonitorApply, AHistorySampleSpansTheTimeSinceTheLastOneWithThePeakBetween)
{
    MonitorRig rig;
    auto& m = *rig.monitor;
    m.apply(rig.snapshot(0.2));
    ASSERT_EQ(rig.recorder->samples.size(), 1u);
    EXPECT_FLOAT_EQ(rig.recorder->samples[0].span, 5) << "the first sample after launch";

    rig.clock.advance(2);
    m.apply(rig.snapshot(0.9));
    rig.clock.advance(2);
    m.apply(rig.snapshot(0.4));
    EXPECT_EQ(rig.recorder->samples.size(), 1u) << "+2 s and +4 s: too soon";
    rig.clock.advance(2);
    m.apply(rig.snapshot(0.3));
    ASSERT_EQ(rig.recorder->samples.size(), 2u);
    const TimelineSample& sample = rig.recorder->samples[1];
    EXPECT_FLOAT_EQ(sample.span, 6);
    EXPECT_FLOAT_EQ(sample.cpu, 0.3f);
    EXPECT_FLOAT_EQ(sample.cpuPeak, 0.9f) << "the highest of the three ticks";
}

TEST(MonitorApply, AClockSetBackRecordsAtOnceAndRestartsTheWindows)
{
    MonitorRig rig;
    auto& m = *rig.monitor;
    m.apply(rig.snapshot());
    rig.clock.setWall(Date::fromTimeIntervalSince1970(rig.clock.now().timeIntervalSince1970() - 3600));
    m.apply(rig.snapshot());
    ASSERT_EQ(rig.recorder->samples.size(), 2u) << "a date before the last sample is due";
    EXPECT_FLOAT_EQ(rig.recorder->samples[1].span, 5);
    rig.clock.advance(3);
    m.apply(rig.snapshot());
    EXPECT_EQ(rig.recorder->samples.size(), 2u) << "and the spacing counts from the new date";
    EXPECT_TRUE(m.processesDue()) << "a background process sample is due too";
}

TEST(MonitorApply, AClockSetBackRestartsTheOffenderWindow)
{
    MonitorRig rig;
    auto& m = *rig.monitor;
    auto full = [&] {
        MonitorSnapshot s = rig.snapshot(0.5, {busyRow(10, "alpha", 100)});
        s.includesProcesses = true;
        m.apply(s);
    };
    full();
    rig.clock.advance(30);
    full();
    rig.clock.setWall(Date::fromTimeIntervalSince1970(rig.clock.now().timeIntervalSince1970() - 3600));
    const Date restarted = rig.clock.now();
    full();
    EXPECT_TRUE(rig.recorder->offenders.empty());
    rig.clock.advance(60);
    full();
    ASSERT_EQ(rig.recorder->offenders.size(), 1u) << "the window ran from the new date, not from an hour ahead";
    EXPECT_FLOAT_EQ(rig.recorder->offenders[0].span, 60);
    EXPECT_DOUBLE_EQ(rig.recorder->offenders[0].date.timeIntervalSince1970(), restarted.timeIntervalSince1970() + 30);
}

TEST(MonitorApply, OffenderWindowsWeighAGapOfTenMinutesAsTwoMinutes)
{
    MonitorRig rig;
    auto& m = *rig.monitor;
    auto full = [&](std::vector<ProcessRow> rows) {
        MonitorSnapshot s = rig.snapshot(0.5, std::move(rows));
        s.includesProcesses = true;
        m.apply(s);
    };
    full({busyRow(10, "alpha", 100)});
    EXPECT_TRUE(rig.recorder->offenders.empty()) << "the first full sample only opens the window";
    rig.clock.advance(2);
    full({busyRow(10, "alpha", 100)});
    rig.clock.advance(600);
    full({busyRow(11, "beta", 100)});
    ASSERT_EQ(rig.recorder->offenders.size(), 1u);
    const auto& window = rig.recorder->offenders[0];
    EXPECT_FLOAT_EQ(window.span, 602);
    EXPECT_DOUBLE_EQ(window.date.timeIntervalSince1970(), 1'750'000'000 + 301.0) << "dated at the window's middle";
    std::map<std::string, float> cpu;
    for (const auto& offender : window.offenders) cpu[offender.name] = offender.cpuPercent;
    EXPECT_NEAR(cpu["beta"], 100.0 * 120 / 122, 0.01) << "weighed 120 s, not 600 s";
    EXPECT_NEAR(cpu["alpha"], 100.0 * 2 / 122, 0.01);
}

TEST(MonitorApply, ATickWithoutProcessesKeepsRowsButMovesTheFigures)
{
    MonitorRig rig;
    auto& m = *rig.monitor;
    MonitorSnapshot first = rig.snapshot(0.5, {busyRow(10, "alpha", 30)});
    first.includesProcesses = true;
    first.readings = HostReadings::all();
    first.system.gpu = 0.4;
    m.apply(first);
    const auto lastFull = m.lastFullSample();
    rig.clock.advance(5);
    MonitorSnapshot background = rig.snapshot(0.1);
    background.readings = HostReadings::network();
    m.apply(background);
    EXPECT_EQ(m.rows().size(), 1u);
    EXPECT_EQ(m.lastFullSample(), lastFull);
    EXPECT_EQ(m.gpu(), 0.4) << "not asked for: kept";
    EXPECT_EQ(m.systemHistory().count(), 2);
    EXPECT_DOUBLE_EQ(m.systemCPU()->user + m.systemCPU()->system, 0.1);
}

TEST(MonitorApply, ObserversHearOfATickOnlyWhenItIsWhole)
{
    MonitorRig rig;
    auto& m = *rig.monitor;
    std::vector<std::string> heard;
    bool sawHalfTick = false;
    QObject::connect(&m, &ProcessMonitor::rowsChanged, [&] {
        heard.push_back("rows");
        if (!m.lastUpdated()) sawHalfTick = true;
    });
    QObject::connect(&m, &ProcessMonitor::tickApplied, [&] { heard.push_back("tick"); });
    MonitorSnapshot s = rig.snapshot(0.5, {busyRow(10, "alpha", 30)});
    s.includesProcesses = true;
    m.apply(s);
    EXPECT_FALSE(sawHalfTick);
    EXPECT_EQ(heard, (std::vector<std::string>{"rows", "tick"}));
    heard.clear();
    m.apply(rig.snapshot(0.5));
    EXPECT_EQ(heard, (std::vector<std::string>{"tick"})) << "unchanged rows are not announced";
}

TEST(MonitorApply, AppGroupsAreGroupedOncePerProcessSample)
{
    MonitorRig rig;
    auto& m = *rig.monitor;
    MonitorSnapshot s = rig.snapshot(0.5, {busyRow(10, "alpha", 30), busyRow(11, "beta", 10)});
    s.includesProcesses = true;
    m.apply(s);
    const auto* first = &m.appGroups();
    EXPECT_EQ(&m.appGroups(), first);
    EXPECT_EQ(m.mainPID(m.rows()[0]), 10) << "an ordinary row acts on its own pid";
    EXPECT_EQ(m.paletteProcesses().size(), 2u);
}

// Grouping is planned again only when what it reads changed: every fact it
// reads, changed from one tick to the next, moves the groups as it says.
TEST(MonitorApply, AppGroupsFollowEveryChangeOfWhatGroupingReads)
{
    const auto process = [](int32_t pid, std::string name, std::optional<std::string> path, int32_t ppid = 1) {
        ProcessRow row = busyRow(pid, std::move(name), 1);
        row.sample.path = std::move(path);
        row.sample.ppid = ppid;
        return row;
    };
    const std::vector<ProcessRow> base{
        process(10, "Foo", "/Applications/Foo.app/Contents/MacOS/Foo"),
        process(11, "Foo Helper", "/Applications/Foo.app/Contents/Frameworks/Foo Helper.app/Contents/MacOS/Foo Helper"),
        process(12, "Bar Helper (Renderer)", std::nullopt),
        process(13, "Bar", "/Applications/Bar.app/Contents/MacOS/Bar"),
        [&] {
            ProcessRow xpc = process(14, "Thing", "/System/Library/XPCServices/Thing.xpc/Contents/MacOS/Thing");
            xpc.sample.responsiblePID = 13;
            return xpc;
        }(),
        process(20, "editor", "/home/u/bin/editor"),
        process(21, "editor-helper", "/home/u/bin/editor-helper", 20),
        process(30, "plain", "/usr/bin/plain"),
    };
    const std::vector<RunningApplication> editorWindow{{20, "", RunningApplication::ActivationPolicy::regular, {}, {1}}};
    const auto at = [](std::vector<ProcessRow>& rows, int32_t pid) -> ProcessSample& {
        return std::find_if(rows.begin(), rows.end(), [&](const ProcessRow& r) { return r.sample.pid == pid; })->sample;
    };
    using Groups = std::vector<std::pair<std::string, std::vector<int32_t>>>;  // name and members; "" for no group
    const Groups before{{"Bar", {12, 13, 14}}, {"Foo", {10, 11}}, {"editor", {20, 21}}, {"", {30}}};
    struct Case {
        const char* name;
        std::function<void(std::vector<ProcessRow>&, std::vector<RunningApplication>&)> change;
        Groups groups;
    };
    const std::vector<Case> cases{
        {"nothing", [](auto&, auto&) {}, before},
        {"a pid: the responsible process is another",
         [&](auto& rows, auto&) { at(rows, 13).pid = 15; },
         {{"Bar", {12, 15}}, {"Foo", {10, 11}}, {"editor", {20, 21}}, {"", {14, 30}}}},
        {"a parent", [&](auto& rows, auto&) { at(rows, 21).ppid = 1; },
         {{"Bar", {12, 13, 14}}, {"Foo", {10, 11}}, {"editor", {20}}, {"", {21, 30}}}},
        {"a responsible pid", [&](auto& rows, auto&) { at(rows, 14).responsiblePID = 10; },
         {{"Bar", {12, 13}}, {"Foo", {10, 11, 14}}, {"editor", {20, 21}}, {"", {30}}}},
        {"a path", [&](auto& rows, auto&) { at(rows, 30).path = "/Applications/Baz.app/Contents/MacOS/plain"; },
         {{"Bar", {12, 13, 14}}, {"plain", {30}}, {"Foo", {10, 11}}, {"editor", {20, 21}}}},
        {"a helper's name", [&](auto& rows, auto&) { at(rows, 12).name = "Foo Helper (GPU)"; },
         {{"Bar", {13, 14}}, {"Foo", {10, 11, 12}}, {"editor", {20, 21}}, {"", {30}}}},
        {"the main process's name", [&](auto& rows, auto&) { at(rows, 10).name = "Foozle"; },
         {{"Bar", {12, 13, 14}}, {"Foozle", {10, 11}}, {"editor", {20, 21}}, {"", {30}}}},
        {"the order", [](auto& rows, auto&) { std::swap(rows[0], rows[7]); },
         {{"Bar", {12, 13, 14}}, {"Foo", {11, 10}}, {"editor", {20, 21}}, {"", {30}}}},
        {"a new window", [](auto&, auto& apps) { apps.push_back({30, "", RunningApplication::ActivationPolicy::regular, {}, {2}}); },
         {{"Bar", {12, 13, 14}}, {"Foo", {10, 11}}, {"editor", {20, 21}}, {"plain", {30}}}},
        {"a window gone", [](auto&, auto& apps) { apps.clear(); },
         {{"Bar", {12, 13, 14}}, {"Foo", {10, 11}}, {"", {20, 21, 30}}}},
    };
    const auto shown = [](const ProcessMonitor& m) {
        Groups out;
        for (const AppGroup& group : m.grouping().groups) {
            std::vector<int32_t> pids;
            for (const ProcessRow& member : group.members) pids.push_back(member.sample.pid);
            out.push_back({group.name, pids});
        }
        std::vector<int32_t> rest;
        for (const ProcessRow& row : m.grouping().ungrouped) rest.push_back(row.sample.pid);
        if (!rest.empty()) out.push_back({"", rest});
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonitorRig rig;
        const auto tick = [&](std::vector<ProcessRow> rows) {
            rig.clock.advance(1);
            MonitorSnapshot s = rig.snapshot(0.5, std::move(rows));
            s.includesProcesses = true;
            rig.monitor->apply(std::move(s));
        };
        rig.apps.apps = editorWindow;
        tick(base);
        ASSERT_EQ(shown(*rig.monitor), before);
        std::vector<ProcessRow> rows = base;
        c.change(rows, rig.apps.apps);
        tick(rows);
        EXPECT_EQ(shown(*rig.monitor), c.groups);
        tick(rows);
        EXPECT_EQ(shown(*rig.monitor), c.groups) << "and the tick after";
    }
}

TEST(MonitorApply, RowsTakeTheNamesOfRunningApplications)
{
    MonitorRig rig;
    rig.apps.apps = {{10, "Text Editor", RunningApplication::ActivationPolicy::regular, {}, {1}},
                     {11, "", RunningApplication::ActivationPolicy::regular, {}, {2}}};
    MonitorSnapshot s = rig.snapshot(0.5, {busyRow(10, "gedit", 30), busyRow(11, "xterm", 10)});
    s.includesProcesses = true;
    rig.monitor->apply(s);
    EXPECT_EQ(rig.monitor->row(10)->sample.name, "Text Editor");
    EXPECT_EQ(rig.monitor->row(11)->sample.name, "xterm") << "an empty name leaves the sampled one";
    EXPECT_TRUE(rig.monitor->desktopApps().windowOwners.contains(10));
}

// Each process sample replaces the rows whole: a process that ended is gone
// from the rows and from the table by pid, one still running shows its new
// figures, and one that started is there, however the counts change.
TEST(MonitorApply, EachSampleReplacesTheRowsAndTheTableByPid)
{
    MonitorRig rig;
    auto& m = *rig.monitor;
    const auto apply = [&](std::vector<ProcessRow> rows) {
        MonitorSnapshot s = rig.snapshot(0.5, std::move(rows));
        s.includesProcesses = true;
        m.apply(s);
    };
    const auto pids = [&] {
        std::vector<int32_t> out;
        for (const ProcessRow& row : m.rows()) out.push_back(row.sample.pid);
        return out;
    };
    apply({busyRow(10, "alpha", 30), busyRow(11, "beta", 10), busyRow(12, "gamma", 5)});
    ASSERT_EQ(m.rowsByPID().size(), 3u);
    apply({busyRow(11, "beta-renamed", 20), busyRow(13, "delta", 1)});
    EXPECT_EQ(pids(), (std::vector<int32_t>{11, 13}));
    EXPECT_EQ(m.rowsByPID().size(), 2u);
    EXPECT_EQ(m.row(10), nullptr);
    EXPECT_EQ(m.row(12), nullptr);
    ASSERT_NE(m.row(11), nullptr);
    EXPECT_EQ(m.row(11)->sample.name, "beta-renamed");
    EXPECT_EQ(m.row(11)->cpuPercent, m.rows()[0].cpuPercent);
    ASSERT_NE(m.row(13), nullptr);
    EXPECT_EQ(m.row(13)->sample.name, "delta");
    apply({busyRow(13, "delta", 2), busyRow(14, "epsilon", 3), busyRow(15, "zeta", 4), busyRow(16, "eta", 5)});
    EXPECT_EQ(pids(), (std::vector<int32_t>{13, 14, 15, 16}));
    EXPECT_EQ(m.rowsByPID().size(), 4u);
    EXPECT_EQ(m.row(11), nullptr);
    for (const ProcessRow& row : m.rows()) {
        SCOPED_TRACE(row.sample.pid);
        ASSERT_NE(m.row(row.sample.pid), nullptr);
        EXPECT_EQ(m.row(row.sample.pid)->sample.name, row.sample.name);
    }
    apply({});
    EXPECT_TRUE(m.rows().empty());
    EXPECT_TRUE(m.rowsByPID().empty());
}

// --- Settings owned by the monitor --------------------------------------------

TEST(MonitorSettings, StoredIntervalsReadAsOneTwoOrFive)
{
    const std::vector<std::pair<std::optional<double>, SamplingInterval>> cases{
        {1.0, SamplingInterval::one}, {2.0, SamplingInterval::two}, {5.0, SamplingInterval::five},
        {3.0, SamplingInterval::two}, {std::nullopt, SamplingInterval::two}};
    for (const auto& [stored, expected] : cases) {
        SCOPED_TRACE(stored ? std::to_string(*stored) : "missing");
        MonitorRig rig([&](InMemorySettingsStore& s) {
            if (stored) (void)s.setDouble(SettingsKeys::samplingInterval, *stored);
        });
        EXPECT_EQ(rig.monitor->interval(), expected);
    }
}

TEST(MonitorSettings, FirstFormCPUSettingsAreClampedAndNotWrittenBack)
{
    MonitorRig rig([](InMemorySettingsStore& s) {
        (void)s.setDouble(SettingsKeys::alertThresholdPercent, 2000);
        (void)s.setDouble(SettingsKeys::alertDurationSeconds, 2);
    });
    const auto rule = rig.monitor->alertRules().rule(AlertKind::cpu);
    EXPECT_EQ(rule.threshold, 1600);
    EXPECT_EQ(rule.durationSeconds, 5);
    EXPECT_FALSE(rig.settings.object(SettingsKeys::alertRules)) << "nothing written until the rules change";

    rig.monitor->setAlertRules(rig.monitor->alertRules());
    EXPECT_FALSE(rig.settings.object(SettingsKeys::alertRules)) << "an equal set writes nothing";

    rig.monitor->setCPUAlert(true, 87.9, 120);
    EXPECT_TRUE(rig.settings.object(SettingsKeys::alertRules));
    EXPECT_EQ(rig.settings.exactBool(SettingsKeys::alertEnabled), true);
    EXPECT_EQ(rig.settings.exactNumber(SettingsKeys::alertThresholdPercent), 87.9);
    EXPECT_EQ(rig.settings.exactNumber(SettingsKeys::alertDurationSeconds), 120.0);
}

TEST(MonitorSettings, ASnoozeFromANotificationLastsOneHourAndExpires)
{
    MonitorRig rig;
    auto& m = *rig.monitor;
    m.handleNotificationAction({ProcessMonitor::NotificationAction::Kind::snooze, "Mail", AlertKind::cpu});
    ASSERT_EQ(m.alertRules().snoozes.size(), 1u);
    EXPECT_DOUBLE_EQ(m.alertRules().snoozes[0].until.timeIntervalSince(rig.clock.now()), 3600);
    m.handleNotificationAction({ProcessMonitor::NotificationAction::Kind::ignore, "Slack", std::nullopt});
    EXPECT_TRUE(m.alertRules().isIgnored("Slack"));

    rig.clock.advance(3600);
    MonitorSnapshot s = rig.snapshot();
    s.includesProcesses = true;
    m.apply(s);
    EXPECT_TRUE(m.alertRules().snoozes.empty()) << "an ended snooze goes at the next full sample";
    const auto stored = AlertRuleSet::load(rig.settings.dataValue(SettingsKeys::alertRules));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->snoozes.empty()) << "and the rules are stored again";
}

// --- Paused processes -----------------------------------------------------------

Date startOf(pid_t pid) { return *ProcessStartTime::shared().of(pid); }

ProcessRow childRow(const test::ChildProcess& child, uint32_t uid)
{
    ProcessRow row = busyRow(child.pid(), "sleep", 0, startOf(child.pid()));
    row.sample.uid = uid;
    row.sample.path = "/usr/bin/sleep";
    return row;
}

TEST(MonitorSuspend, PausingNeedsTheRowAndTheSafetyRules)
{
    MonitorRig rig;
    auto& m = *rig.monitor;
    test::ChildProcess child({"sleep", "300"});
    ASSERT_TRUE(child.started());
    EXPECT_EQ(test::failureOf(m.setSuspended(true, child.pid())), "The process is no longer running.")
        << "not in the last sample, though it runs";

    MonitorSnapshot s = rig.snapshot(0.1, {childRow(child, 1000), busyRow(rig.ownPID, "Zentrol", 1)});
    s.includesProcesses = true;
    m.apply(s);
    EXPECT_EQ(test::failureOf(m.setSuspended(true, rig.ownPID)), "Zentrol can't suspend itself.");
    EXPECT_EQ(test::failureOf(m.setSuspended(true, child.pid())), std::nullopt);
    EXPECT_TRUE(test::waitFor(child, [&] { return test::processState(child.pid()) == 'T'; }));
    EXPECT_EQ(m.suspendedPIDs(), std::set<int32_t>{child.pid()});
    EXPECT_TRUE(m.paletteProcesses()[0].isSuspended);

    EXPECT_EQ(test::failureOf(m.setSuspended(false, child.pid())), std::nullopt);
    EXPECT_TRUE(test::waitFor(child, [&] { return test::processState(child.pid()) == 'S'; }));
    EXPECT_TRUE(m.suspendedPIDs().empty());
    EXPECT_FALSE(rig.settings.object(SuspendLedger::defaultsKey));
}

// The bookkeeping keeps the process, not the pid: when a sample shows the
// pid with another start time, the entry goes and nothing is signalled.
TEST(MonitorSuspend, APausedPidThatNowNamesAnotherProcessIsDroppedUntouched)
{
    MonitorRig rig;
    auto& m = *rig.monitor;
    test::ChildProcess child({"sleep", "300"});
    ASSERT_TRUE(child.started());
    MonitorSnapshot s = rig.snapshot(0.1, {childRow(child, 1000)});
    s.includesProcesses = true;
    m.apply(s);
    ASSERT_EQ(test::failureOf(m.setSuspended(true, child.pid())), std::nullopt);
    ASSERT_TRUE(test::waitFor(child, [&] { return test::processState(child.pid()) == 'T'; }));

    ProcessRow reused = childRow(child, 1000);
    reused.sample.startTime = Date::fromTimeIntervalSince1970(startOf(child.pid()).timeIntervalSince1970() + 40);
    MonitorSnapshot later = rig.snapshot(0.1, {reused});
    later.includesProcesses = true;
    m.apply(later);
    EXPECT_TRUE(m.suspendedPIDs().empty());
    EXPECT_FALSE(rig.settings.object(SuspendLedger::defaultsKey));
    EXPECT_EQ(test::processState(child.pid()), 'T') << "not resumed as if it were ours";
    EXPECT_EQ(test::failureOf(sendSignal(SIGCONT, child.pid())), std::nullopt);
}

// A monitor that goes away without quitting (a crash, kill -9) leaves its
// journal; the next one resumes what is still the same process.
TEST(MonitorSuspend, TheNextLaunchResumesWhatACrashLeftPaused)
{
    InMemorySettingsStore kept;
    test::ChildProcess child({"sleep", "300"});
    ASSERT_TRUE(child.started());
    {
        MonitorRig first;
        MonitorSnapshot s = first.snapshot(0.1, {childRow(child, 1000)});
        s.includesProcesses = true;
        first.monitor->apply(s);
        ASSERT_EQ(test::failureOf(first.monitor->setSuspended(true, child.pid())), std::nullopt);
        ASSERT_TRUE(test::waitFor(child, [&] { return test::processState(child.pid()) == 'T'; }));
        (void)kept.set(SuspendLedger::defaultsKey, *first.settings.object(SuspendLedger::defaultsKey));
    }
    EXPECT_EQ(test::processState(child.pid()), 'T') << "destroying the monitor is no quit";
    MonitorRig next([&](InMemorySettingsStore& s) { (void)s.set(SuspendLedger::defaultsKey, *kept.object(SuspendLedger::defaultsKey)); });
    EXPECT_TRUE(test::waitFor(child, [&] { return test::processState(child.pid()) == 'S'; }));
    EXPECT_FALSE(next.settings.object(SuspendLedger::defaultsKey));
}

}  // namespace
}  // namespace zentrol

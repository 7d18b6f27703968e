// The Overview: readings, grid, panels, lists, detail page, breakdown,
// share card and wake-ups, on a monitor driven by hand (and real children
// where something is sent to a process).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/Overview/AppsBehindList.h"
#include "Zentrol/Overview/BackgroundWakeupsPanel.h"
#include "Zentrol/Overview/BarRow.h"
#include "Zentrol/Network/NetworkContributorLists.h"
#include "Zentrol/Overview/ExplainerPanel.h"
#include "Zentrol/Overview/OverviewPanels.h"
#include "Zentrol/Overview/OverviewTile.h"
#include "Zentrol/Overview/OverviewView.h"
#include "Zentrol/Overview/ShareCard.h"
#include "Zentrol/Overview/TileBreakdown.h"
#include "Zentrol/Overview/TileDetailView.h"
#include "Zentrol/Overview/UsingTheMostPanel.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraLabel.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/overview/OverviewRig.h"

namespace zentrol::test {
namespace {

// A rig, a navigation model and the Overview's context over them.
struct Overview {
    LiveUserRig rig;
    ZentrolNavigation nav;
    TimelineState history;
    bool injected = false;
    OverviewContext context{*rig.monitor, nav, *rig.timeline, rig.settings, {}};

    // Uses `history` instead of the timeline model's own state.
    void inject()
    {
        injected = true;
        context.history = [this] { return history; };
    }
};

ProcessRow overviewAppRow(int32_t pid, const std::string& name, double cpu, std::optional<double> wakeups = std::nullopt)
{
    ProcessRow row;
    row.sample.pid = pid;
    row.sample.name = name;
    row.sample.uid = static_cast<uint32_t>(::geteuid());
    row.sample.residentBytes = static_cast<uint64_t>(pid) * 1'000'000;
    row.sample.startTime = Date::fromTimeIntervalSince1970(1000 + pid);
    row.cpuPercent = cpu;
    if (wakeups) {
        row.ioRates = ProcessIORates{};
        row.ioRates->idleWakeupsPerSec = *wakeups;
    }
    return row;
}

TimelineSample overviewSampleAt(Date date, float cpu)
{
    TimelineSample s;
    s.date = date;
    s.span = 10;
    s.cpu = cpu;
    s.cpuPeak = cpu;
    s.memory = 0.5f;
    s.diskRead = 100;
    s.diskWrite = 50;
    return s;
}

// --- Readings ------------------------------------------------------------------------

TEST(TileReadings, LiveEdgeCases)
{
    LiveUserRig rig;
    auto cpu = TileReading::live(TileKind::cpu, *rig.monitor);
    EXPECT_EQ(cpu.value, "\u2014");
    EXPECT_EQ(cpu.unit, "%");
    EXPECT_EQ(cpu.detail, "Measuring\u2026");

    MonitorSnapshot s;
    s.date = rig.clock.now();
    s.system.cpu = HostCPUUsage{0.3, 0.9};
    s.system.pressure = MemoryPressure::warning;
    rig.monitor->apply(s);
    cpu = TileReading::live(TileKind::cpu, *rig.monitor);
    EXPECT_EQ(cpu.value, "100");
    EXPECT_EQ(cpu.level, StatusLevel::critical);
    EXPECT_DOUBLE_EQ(cpu.load, 1);
    EXPECT_EQ(cpu.detail.substr(0, 5), "User ");

    const auto memory = TileReading::live(TileKind::memory, *rig.monitor);
    EXPECT_EQ(memory.value, "\u2014");
    EXPECT_EQ(memory.detail, "");
    EXPECT_EQ(memory.level, StatusLevel::elevated);

    const auto gpu = TileReading::live(TileKind::gpu, *rig.monitor);
    EXPECT_FALSE(gpu.available);
    EXPECT_EQ(gpu.detail, "Not reported on this Mac");

    const auto battery = TileReading::live(TileKind::battery, *rig.monitor);
    EXPECT_FALSE(battery.available);
    EXPECT_EQ(battery.detail, "No battery");

    const auto thermal = TileReading::live(TileKind::thermal, *rig.monitor);
    EXPECT_EQ(thermal.value, "Nominal");
    EXPECT_EQ(thermal.detail, "No throttling");
    EXPECT_TRUE(thermal.history.empty());
}

TEST(TileReadings, BatteryShowsWattsAndIsCriticalOnALowBattery)
{
    LiveUserRig rig;
    MonitorSnapshot s;
    s.date = rig.clock.now();
    s.readings = HostReadings::all();
    s.system.power = PowerStatus{8, false, false, 4.25};
    rig.monitor->apply(s);
    const auto battery = TileReading::live(TileKind::battery, *rig.monitor);
    EXPECT_EQ(battery.value, "4.2");
    EXPECT_EQ(battery.unit, "W");
    EXPECT_EQ(battery.level, StatusLevel::critical);
    s.system.power = PowerStatus{8, true, true, 4.25};
    rig.monitor->apply(s);
    EXPECT_EQ(TileReading::live(TileKind::battery, *rig.monitor).level, StatusLevel::normal);
}

TEST(TileReadings, ReplayedMomentWithoutSampleIsNothingRecorded)
{
    LiveUserRig rig;
    TimelineState state;
    state.replayDate = rig.clock.now();
    state.replayMoment = TimelineMoment{};
    const auto readings = TileReading::readings(*rig.monitor, state);
    ASSERT_EQ(readings.size(), 7u);
    for (const auto& r : readings) {
        SCOPED_TRACE(std::string(rawValue(r.kind)));
        EXPECT_FALSE(r.available);
        EXPECT_EQ(r.detail, "Nothing recorded");
    }
}

TEST(TileReadings, ReplayChartsStopAtTheReplayDate)
{
    LiveUserRig rig;
    const Date now = rig.clock.now();
    TimelineState state;
    state.replayDate = now.addingTimeInterval(-100);
    for (int i = 0; i < 20; ++i) state.series.push_back(overviewSampleAt(now.addingTimeInterval(-190 + i * 10), 0.1f * (i % 10)));
    state.replayMoment = TimelineMoment{};
    state.replayMoment->sample = overviewSampleAt(*state.replayDate, 0.7f);
    const auto cpu = TileReading::readings(*rig.monitor, state).front();
    EXPECT_EQ(cpu.value, "70");
    EXPECT_EQ(cpu.detail, "Peak 70%");
    EXPECT_EQ(cpu.level, StatusLevel::elevated);
    EXPECT_EQ(cpu.history.size(), 10u);  // the samples up to the replay date
}

TEST(TimelineSeries, BucketsOverTheShownWindow)
{
    TimelineState state;
    state.zoom = TimelineZoom::hour;
    state.windowEnd = Date::fromTimeIntervalSince1970(100'000);
    const Date start = state.windowStart();
    EXPECT_TRUE(timelineSeries(TileKind::cpu, state).values.empty());
    EXPECT_FALSE(timelineSeries(TileKind::cpu, state).maxValue);

    state.series = {overviewSampleAt(start.addingTimeInterval(-5), 0.1f), overviewSampleAt(start.addingTimeInterval(25), 0.3f),
                    overviewSampleAt(start.addingTimeInterval(27), 0.4f), overviewSampleAt(state.windowEnd, 0.9f),
                    overviewSampleAt(start.addingTimeInterval(-15), 0.8f)};
    const auto cpu = timelineSeries(TileKind::cpu, state);
    ASSERT_EQ(cpu.values.size(), 360u);
    EXPECT_NEAR(cpu.values[0], 10, 1e-4);  // less than a bucket before the start: truncated to 0
    EXPECT_NEAR(cpu.values[2], 40, 1e-4);  // the later of two in one bucket
    EXPECT_EQ(cpu.values[359], 0);         // the window's end is outside
    EXPECT_EQ(cpu.maxValue, 100);
    const auto disk = timelineSeries(TileKind::disk, state);
    ASSERT_TRUE(disk.secondary);
    EXPECT_EQ((*disk.secondary)[2], 50);
    EXPECT_FALSE(disk.maxValue);
    EXPECT_EQ(timelineSeries(TileKind::thermal, state).maxValue, 3);
    EXPECT_FALSE(timelineSeries(TileKind::cpu, state).secondary);
}

// --- Grid, panels and tiles ----------------------------------------------------------------

TEST(OverviewLayout, ColumnsAndPanels)
{
    EXPECT_EQ(TileGrid::columns(654, false), 3);
    EXPECT_EQ(TileGrid::columns(653, false), 2);
    EXPECT_EQ(TileGrid::columns(556, true), 3);
    EXPECT_EQ(TileGrid::columns(555, true), 2);
    EXPECT_EQ(TileGrid::columns(100, false), 1);
    EXPECT_FALSE(OverviewView::panelsSideBySide(639));
    EXPECT_TRUE(OverviewView::panelsSideBySide(640));
    EXPECT_TRUE(OverviewView::panelsSideBySide(0));
}

TEST(OverviewLayout, PanelsStackOnANarrowPage)
{
    Overview o;
    OverviewView view(o.context);
    view.resize(1000, 800);
    view.show();
    QApplication::processEvents();
    EXPECT_TRUE(view.panelsSideBySide());
    view.resize(520, 800);
    QApplication::processEvents();
    EXPECT_FALSE(view.panelsSideBySide());
    EXPECT_EQ(view.grid()->columnCount(), 2);
}

TEST(OverviewTileView, ThermalScaleAndEdge)
{
    EXPECT_EQ(OverviewTile::thermalStep("Serious"), 2);
    EXPECT_EQ(OverviewTile::thermalStep("Nominal"), 0);
    EXPECT_EQ(OverviewTile::thermalStep("serious"), 0);
    EXPECT_EQ(OverviewTile::intensity(StatusLevel::normal), 0);
    EXPECT_EQ(OverviewTile::intensity(StatusLevel::elevated), 0.6);
    EXPECT_EQ(OverviewTile::intensity(StatusLevel::critical), 1.0);
}

// Puts the page on screen and clicks the tile at `index` of its grid, as
// the user does; gives the tile's kind.
TileKind showAndClickTile(OverviewView& view, size_t index)
{
    view.resize(1000, 900);
    view.show();
    activate(&view);
    QApplication::processEvents();
    OverviewTile* tile = view.grid()->tiles()[index];
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    return tile->reading().kind;
}

TEST(OverviewView, ClickingATileOpensItsDetailAndEscCloses)
{
    Overview o;
    o.rig.apply({overviewAppRow(300, "builder", 40)});
    OverviewView view(o.context);
    EXPECT_EQ(showAndClickTile(view, 1), TileKind::memory);
    ASSERT_EQ(o.nav.focusedTile(), TileKind::memory);
    ASSERT_TRUE(view.detail());
    EXPECT_EQ(view.detail()->reading().kind, TileKind::memory);
    EXPECT_EQ(view.detail()->pageTitle(), "Memory");
    EXPECT_TRUE(view.detail()->explainer());
    EXPECT_TRUE(view.detail()->usage());

    QTest::keyClick(view.detail(), Qt::Key_Escape);
    EXPECT_FALSE(o.nav.focusedTile());
    EXPECT_FALSE(view.detail());
    EXPECT_TRUE(view.page()->isVisible());
}

TEST(OverviewView, ReplayChangesTitlesAndHidesThePresent)
{
    Overview o;
    o.inject();
    OverviewView view(o.context);
    view.resize(1000, 900);
    view.show();
    EXPECT_EQ(view.busiestApps()->title(), "Busiest apps now");
    EXPECT_EQ(view.slowMoments()->emptyText(), "Nothing stood out. Busy moments show up here as history builds.");

    o.history.replayDate = o.rig.clock.now().addingTimeInterval(-600);
    view.refresh();
    EXPECT_EQ(view.busiestApps()->title(), "Busiest apps then");
    EXPECT_EQ(view.busiestApps()->list()->emptyText(), "No apps were recorded near this moment.");

    o.nav.setFocusedTile(TileKind::cpu);
    ASSERT_TRUE(view.detail());
    EXPECT_FALSE(view.detail()->breakdown());
    EXPECT_FALSE(view.detail()->explainer());
    EXPECT_EQ(view.detail()->appsTitle(), "Busiest apps then");
    EXPECT_EQ(view.detail()->replayLabel().left(10), "Replaying ");

    o.history.isEnabled = false;
    o.history.replayDate.reset();
    o.nav.setFocusedTile(std::nullopt);
    EXPECT_EQ(view.slowMoments()->emptyText(), "History is off (Settings \u25B8 History).");
}

// The network tile's detail is the network section's own list, with its way
// into that section, live and for a replayed moment.
TEST(OverviewView, TheNetworkDetailShowsTheNetworkContributors)
{
    Overview o;
    o.rig.apply({overviewAppRow(300, "builder", 40)});
    OverviewView view(o.context);
    ASSERT_EQ(showAndClickTile(view, 3), TileKind::network);
    ASSERT_TRUE(view.detail());
    auto headings = [&] {
        QStringList texts;
        for (auto* label : view.detail()->findChild<NetworkTileContributors*>()->findChildren<HalvoraLabel*>())
            if (label->isVisibleTo(view.detail())) texts << label->text();
        return texts;
    };
    ASSERT_TRUE(view.detail()->findChild<NetworkTileContributors*>());
    EXPECT_TRUE(headings().contains("Apps behind this number")) << headings().join(" | ").toStdString();
    auto link = [&]() -> QAbstractButton* {
        for (auto* button : view.detail()->findChildren<QAbstractButton*>())
            if (button->isVisibleTo(view.detail()) && button->text() == "Connections, hosts, interfaces & Traffic Inspector")
                return button;
        return nullptr;
    };
    ASSERT_TRUE(link());
    EXPECT_EQ(link()->toolTip(), "Open the Network section (\u2318" "7)");

    o.rig.timeline->setReplayDate(o.rig.clock.now().addingTimeInterval(-600));
    QApplication::processEvents();
    ASSERT_TRUE(view.detail());
    EXPECT_TRUE(headings().contains("Network users then")) << headings().join(" | ").toStdString();
    EXPECT_FALSE(link()) << "no way into the live section for a past moment";
    o.rig.timeline->goLive();
    QApplication::processEvents();

    ASSERT_TRUE(link());
    QTest::mouseClick(link(), Qt::LeftButton, {}, link()->rect().center());
    EXPECT_EQ(o.nav.section(), ZentrolSection::network);
}

TEST(OverviewView, AFocusedTileWithoutAReadingShowsTheGrid)
{
    Overview o;
    OverviewView view(o.context);
    view.show();
    o.nav.setFocusedTile(TileKind::battery);
    ASSERT_TRUE(view.detail());  // every kind has a reading
    EXPECT_EQ(view.detail()->reading().kind, TileKind::battery);
    EXPECT_FALSE(view.detail()->lowPowerMode());  // no power status
    EXPECT_TRUE(view.detail()->wakeups());
}

TEST(SlowMoments, ClickingAMomentReplaysIt)
{
    Overview o;
    o.inject();
    SlowMoment moment{o.rig.clock.now().addingTimeInterval(-300), 1.0, overviewSampleAt(o.rig.clock.now(), 0.9f)};
    o.history.slowMoments = {moment};
    SlowMomentsPanel panel(o.context.timeline);
    panel.refresh(o.history);
    panel.resize(400, 200);
    panel.show();
    ASSERT_EQ(panel.entries().size(), 1u);
    QWidget* entry = panel.entries().front();
    QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
    EXPECT_EQ(o.rig.timeline->replayDate(), moment.date);
}

// --- Lists ---------------------------------------------------------------------------

TEST(AppsBehind, RanksOpensAndHasNoRowsForNetwork)
{
    Overview o;
    o.rig.apply({overviewAppRow(300, "builder", 80), overviewAppRow(301, "idle", 0), overviewAppRow(302, "editor", 20)});
    AppsBehindList cpu(o.context, MenuBarMetric::cpu, 6);
    cpu.refresh(o.context.state());
    cpu.resize(400, 200);
    cpu.show();
    ASSERT_EQ(cpu.rows().size(), 2u);
    EXPECT_EQ(cpu.rows()[0]->name(), "builder");
    EXPECT_EQ(cpu.rows()[0]->level(), StatusLevel::elevated);
    EXPECT_DOUBLE_EQ(cpu.rows()[0]->fraction(), 1.0);
    EXPECT_DOUBLE_EQ(cpu.rows()[1]->fraction(), 0.5);  // a quarter of the busiest: half a bar

    BarRow* editor = cpu.rows()[1];
    QTest::mouseClick(editor, Qt::LeftButton, {}, editor->rect().center());
    EXPECT_EQ(o.nav.section(), ZentrolSection::processes);
    EXPECT_EQ(o.nav.selection(), 302);
    EXPECT_TRUE(o.nav.showInspector());
    cpu.refresh(o.context.state());
    EXPECT_TRUE(cpu.rows()[1]->isHighlighted());

    AppsBehindList network(o.context, MenuBarMetric::network, 6);
    network.refresh(o.context.state());
    EXPECT_TRUE(network.rows().empty());
    EXPECT_EQ(network.emptyText(), "Measuring\u2026");
}

// --- Breakdown -----------------------------------------------------------------------

std::vector<std::string> labels(const std::vector<BreakdownItem>& items)
{
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.label);
    return out;
}

TEST(Breakdown, ListsPerKind)
{
    LiveUserRig rig;
    EXPECT_EQ(breakdownItems(TileKind::battery, *rig.monitor, false), (std::vector<BreakdownItem>{{"Power", "No battery"}}));
    EXPECT_TRUE(breakdownItems(TileKind::cpu, *rig.monitor, false).empty());
    EXPECT_EQ(breakdownItems(TileKind::gpu, *rig.monitor, false), (std::vector<BreakdownItem>{{"Utilisation", "\u2014"}}));

    MonitorSnapshot s;
    s.date = rig.clock.now();
    s.readings = HostReadings::all();
    s.system.cpu = HostCPUUsage{0.7, 0.5};
    MemorySnapshot memory;
    memory.pageSize = 4096;
    memory.totalBytes = 4096ull * 100;
    memory.internalPages = 10;
    memory.purgeable = 20;
    memory.wired = 90;
    memory.compressed = 30;
    s.system.memory = memory;
    s.system.power = PowerStatus{50, false, false, 6.0};
    rig.monitor->apply(s);

    const auto cpu = breakdownItems(TileKind::cpu, *rig.monitor, false);
    EXPECT_EQ(labels(cpu), (std::vector<std::string>{"User", "System", "Idle", "Processes", "Restricted"}));
    EXPECT_EQ(cpu[2].value, "0%");
    const auto mem = breakdownItems(TileKind::memory, *rig.monitor, false);
    EXPECT_EQ(labels(mem), (std::vector<std::string>{"Used", "App", "Wired", "Compressed", "Cached", "Pressure"}));
    EXPECT_EQ(mem[0].value, ZentrolFormat::bytes(4096ull * 100));  // capped at the physical memory
    EXPECT_EQ(mem[1].value, ZentrolFormat::bytes(0));
    EXPECT_EQ(mem.back().label, "Pressure");
    const auto battery = breakdownItems(TileKind::battery, *rig.monitor, false);
    EXPECT_EQ(labels(battery), (std::vector<std::string>{"Charge", "Power", "Source"}));
    EXPECT_EQ(battery[2].value, "Battery");
    for (TileKind kind : EnumCases<TileKind>::all) EXPECT_TRUE(breakdownItems(kind, *rig.monitor, true).empty());
}

// --- Explainers ----------------------------------------------------------------------

TEST(Explainers, LevelsAndTheSharedGlossaryFlag)
{
    EXPECT_EQ(ExplainerPanel::cpuLevel(0.55), StatusLevel::normal);
    EXPECT_EQ(ExplainerPanel::cpuLevel(0.6), StatusLevel::elevated);
    EXPECT_EQ(ExplainerPanel::cpuLevel(0.85), StatusLevel::critical);
    EXPECT_EQ(ExplainerPanel::cpuLevel(std::nullopt), StatusLevel::normal);
    LiveUserRig rig;
    ExplainerPanel cpu(ExplainerPanel::Kind::cpu, *rig.monitor, rig.settings);
    EXPECT_FALSE(cpu.isExpanded());
    EXPECT_EQ(cpu.verdict().toStdString(), CPUExplainer::verdict(std::nullopt, ThermalLevel::nominal));
    cpu.setExpanded(true);
    ExplainerPanel memory(ExplainerPanel::Kind::memory, *rig.monitor, rig.settings);
    EXPECT_TRUE(memory.isExpanded());
    EXPECT_TRUE(rig.settings.boolValue(ExplainerPanel::expandedKey));
}

// --- Usage panel ---------------------------------------------------------------------

TEST(UsingTheMost, MeasuringUntilSomethingRanks)
{
    Overview o;
    o.rig.apply({overviewAppRow(300, "a", 0), overviewAppRow(301, "b", 0)});
    UsingTheMostPanel panel(o.context, UsageKind::cpu, 6);
    EXPECT_TRUE(panel.showsMeasuring());
    ASSERT_TRUE(panel.windowChoice());
    o.rig.apply({overviewAppRow(300, "a", 120), overviewAppRow(301, "b", 50), overviewAppRow(302, "c", 49.9)});
    panel.refresh();
    EXPECT_FALSE(panel.showsMeasuring());
    ASSERT_EQ(panel.lines().size(), 3u);
    EXPECT_EQ(panel.lines()[0]->bar()->level(), StatusLevel::critical);
    EXPECT_EQ(panel.lines()[1]->bar()->level(), StatusLevel::elevated);
    EXPECT_EQ(panel.lines()[2]->bar()->level(), StatusLevel::normal);
}

TEST(UsingTheMost, PauseAndResumeCheckTheRowsStartTime)
{
    Overview o;
    ChildProcess child({"sleep", "300"});
    const ProcessRow row = rowOf(child.pid(), "sleep", 1);
    o.rig.apply({row});

    ProcessRow stale = row;
    stale.sample.startTime = row.sample.startTime->addingTimeInterval(-30);
    EXPECT_EQ(UsingTheMostPanel::pause(*o.rig.monitor, ProcessTarget::ofRow(stale)),
              "The process has exited, and its PID now belongs to another process.");
    EXPECT_NE(processState(child.pid()), 'T');

    EXPECT_EQ(UsingTheMostPanel::pause(*o.rig.monitor, ProcessTarget::ofRow(row)), std::nullopt);
    EXPECT_TRUE(reachesState(child.pid(), 'T'));
    EXPECT_EQ(UsingTheMostPanel::resume(*o.rig.monitor, ProcessTarget::ofRow(row)), std::nullopt);
    EXPECT_TRUE(reachesState(child.pid(), 'S'));
}

// --- Wake-ups ------------------------------------------------------------------------

TEST(Wakeups, RankingAndRate)
{
    std::map<int32_t, RunningApplication> apps;
    apps[410] = RunningApplication{410, "Dock app", RunningApplication::ActivationPolicy::regular, {}, {}};
    apps[411] = RunningApplication{411, "Panel", RunningApplication::ActivationPolicy::accessory, {}, {}};
    std::vector<ProcessRow> rows{overviewAppRow(400, "below", 0, 4.9), overviewAppRow(401, "at", 0, 5),   overviewAppRow(410, "dock", 0, 90),
                                 overviewAppRow(411, "panel", 0, 7),   overviewAppRow(0, "kernel", 0, 50), overviewAppRow(402, "none", 0),
                                 overviewAppRow(403, "busy", 0, 12.5), overviewAppRow(404, "tie", 0, 7)};
    const auto ranked = BackgroundWakeupsPanel::ranked(rows, apps, 5);
    std::vector<std::string> names;
    for (const auto& r : ranked) names.push_back(r.sample.name);
    EXPECT_EQ(names, (std::vector<std::string>{"busy", "panel", "tie", "at"}));
    EXPECT_EQ(BackgroundWakeupsPanel::rateText(rows[6]), "13/s");
    EXPECT_EQ(BackgroundWakeupsPanel::rateText(overviewAppRow(1, "x", 0, 12.49)), "12/s");
    EXPECT_EQ(BackgroundWakeupsPanel::ranked(rows, apps, 2).size(), 2u);
}

// A sleeping child waking the processor 5 times a second is listed, one at
// 4.9 is not; pressing its row shows it in Processes with the inspector
// open, and the panel sends the child nothing.
TEST(Wakeups, PressingASleepChildsRowShowsItInProcesses)
{
    Overview o;
    ChildProcess child({"sleep", "300"});
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(reachesState(child.pid(), 'S'));
    ProcessRow row = rowOf(child.pid(), "sleep", 0);
    row.ioRates = ProcessIORates{};
    row.ioRates->idleWakeupsPerSec = 5;
    o.rig.apply({overviewAppRow(400, "quiet", 0, 4.9), row});
    BackgroundWakeupsPanel panel(o.context, 5);
    panel.resize(360, 200);
    panel.show();
    ASSERT_EQ(panel.shown().size(), 1u);
    EXPECT_EQ(panel.shown().front().sample.pid, child.pid());
    EXPECT_FALSE(panel.showsEmptyText());
    QWidget* line = nullptr;
    for (auto* w : panel.findChildren<QWidget*>())
        if (w->accessibleName() == "sleep") line = w;
    ASSERT_TRUE(line);
    EXPECT_EQ(o.nav.selection(), std::nullopt);
    QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(8, line->height() / 2));
    EXPECT_EQ(o.nav.section(), ZentrolSection::processes);
    EXPECT_EQ(o.nav.selection(), std::optional<int32_t>(child.pid()));
    EXPECT_TRUE(o.nav.showInspector());
    EXPECT_FALSE(child.exited());
    EXPECT_EQ(processState(child.pid()), 'S') << "neither stopped nor ended";
}

TEST(LowPowerMode, TextsFollowTheState)
{
    LowPowerModeRow row(false);
    EXPECT_EQ(row.title(), "Low Power Mode is off");
    row.setLowPowerEnabled(true);
    EXPECT_EQ(row.title(), "Low Power Mode is on");
    EXPECT_EQ(row.subtitle(), "macOS is saving energy: slightly slower, longer battery life.");
}

// --- Share card ----------------------------------------------------------------------

TEST(ShareCardSourceTests, MachineLineAndThermal)
{
    EXPECT_EQ(ShareCardSource::machineLine(17'179'869'184ull, std::nullopt), "16 GB");
    EXPECT_EQ(ShareCardSource::machineLine(12'884'901'888ull, std::string("Chip")), "Chip \u00B7 12 GB");
    EXPECT_EQ(ShareCardSource::machineLine(13'421'772'800ull, std::nullopt), "13 GB");  // 12.5 GiB rounds up
    EXPECT_EQ(ShareCardSource::cardThermal(ThermalLevel::nominal, StatusLevel::critical), ThermalLevel::serious);
    EXPECT_EQ(ShareCardSource::cardThermal(ThermalLevel::critical, StatusLevel::elevated), ThermalLevel::critical);
    EXPECT_EQ(ShareCardSource::cardThermal(ThermalLevel::fair, StatusLevel::normal), ThermalLevel::fair);
}

TEST(ShareCardSourceTests, AppsLiveAndReplayed)
{
    Overview o;
    o.rig.apply({overviewAppRow(300, "a", 0), overviewAppRow(301, "b", 0)});
    EXPECT_TRUE(ShareCardSource::apps(*o.rig.monitor, o.context.state()).empty());
    o.rig.apply({overviewAppRow(300, "/opt/Google Chrome/chrome --type=renderer", 100), overviewAppRow(301, "b", 25),
                 overviewAppRow(302, "c", 0.01)});
    const auto live = ShareCardSource::apps(*o.rig.monitor, o.context.state());
    ASSERT_EQ(live.size(), 3u);
    EXPECT_EQ(live[0].name, "chrome");  // no folder names on the card
    EXPECT_DOUBLE_EQ(live[0].fraction, 1);
    EXPECT_DOUBLE_EQ(live[1].fraction, 0.5);
    EXPECT_DOUBLE_EQ(live[2].fraction, 0.02);

    o.inject();
    o.history.replayDate = o.rig.clock.now();
    EXPECT_TRUE(ShareCardSource::apps(*o.rig.monitor, o.history).empty());
    auto content = ShareCardSource::content(*o.rig.monitor, o.history);
    EXPECT_EQ(content.stamp.substr(0, 10), "Replay \u00B7 ");
    EXPECT_TRUE(content.isReplay);
    EXPECT_EQ(content.thermal, ThermalLevel::nominal);
    o.history.replayMoment = TimelineMoment{};
    o.history.replayMoment->offenders = TimelineOffenderSnapshot{};
    for (int i = 0; i < 7; ++i)
        o.history.replayMoment->offenders->offenders.push_back(
            TimelineOffender("app" + std::to_string(i), i == 3 ? 50.0f : static_cast<float>(i), 0, 0, 0));
    o.history.replayMoment->offenders->offenders.push_back(TimelineOffender("tie", 6.0f, 0, 0, 0));
    const auto replayed = ShareCardSource::apps(*o.rig.monitor, o.history);
    std::vector<std::string> names;
    for (const auto& a : replayed) names.push_back(a.name);
    EXPECT_EQ(names, (std::vector<std::string>{"app3", "app6", "tie", "app5", "app4"}));
}

TEST(ShareCardExportTests, DefaultImageIsAnOpaqueRetinaPng)
{
    Overview o;
    o.rig.apply({overviewAppRow(300, "builder", 80)});
    EXPECT_EQ(ShareCardExport::storedBackground(o.rig.settings), ShareCardBackground::dark);
    o.rig.settings.setString("zentrol.share.background", "Light");
    EXPECT_EQ(ShareCardExport::storedBackground(o.rig.settings), ShareCardBackground::dark);

    const auto content = ShareCardSource::content(*o.rig.monitor, o.context.state());
    const QImage image = ShareCardExport::image(content, ShareCardBackground::dark, false);
    const auto png = ShareCardExport::pngData(image);
    ASSERT_TRUE(png);
    QTemporaryDir dir;
    const QString path = dir.filePath("card.png");
    EXPECT_EQ(ShareCardExport::write(*png, path), std::nullopt);
    QImageReader reader(path);
    const QImage read = reader.read();
    EXPECT_EQ(read.size(), QSize(2400, 1260));
    EXPECT_FALSE(read.hasAlphaChannel());
    EXPECT_EQ(read.dotsPerMeterX(), 5669);
    EXPECT_EQ(read.dotsPerMeterY(), 5669);

    const QImage clear = ShareCardExport::image(content, ShareCardBackground::transparent, true);
    EXPECT_TRUE(clear.hasAlphaChannel());
    EXPECT_EQ(qAlpha(clear.pixel(2, 2)), 0);
    EXPECT_EQ(qAlpha(clear.pixel(2399, 1259)), 0);

    EXPECT_EQ(ShareCardContent::fileName(Date::fromTimeIntervalSince1970(1741165620), "UTC"),
              "Zentrol 2025-03-05 at 09.07.png");
}

TEST(ShareCardExportTests, AFailedWriteLeavesNoFile)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    QTemporaryDir dir;
    ::chmod(dir.path().toLocal8Bit().constData(), 0500);
    const auto error = ShareCardExport::write(QByteArray("png"), dir.filePath("card.png"));
    EXPECT_TRUE(error);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    ::chmod(dir.path().toLocal8Bit().constData(), 0700);
}

TEST(ShareCardExportTests, AFailedWriteIntoAMissingFolderIsReported)
{
    QTemporaryDir dir;
    const auto error = ShareCardExport::write(QByteArray("png"), dir.filePath("missing/card.png"));
    EXPECT_TRUE(error);
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/card.png")));
}

}  // namespace
}  // namespace zentrol::test

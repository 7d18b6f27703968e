// Renderings of the Processes section with this machine's own processes, in
// the flat, tree and apps views, light and dark, at 1x and 2x, plus the
// replay list. Set ZENTROL_UI_SNAPSHOT_DIR to keep the images.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <thread>

#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/Live/SectionContext.h"
#include "Zentrol/ProcessList/ExitedBanner.h"
#include "Zentrol/ProcessList/ProcessColumnStore.h"
#include "Zentrol/ProcessList/ProcessListView.h"
#include "Zentrol/ProcessList/ProcessesSection.h"
#include "Zentrol/ProcessList/ReplayProcessList.h"
#include "Zentrol/Live/TimelineModel.h"
#include "platform/linux/PlistSettingsStore.h"
#include "core/system/ZentrolFormat.h"
#include "services/SamplingEngine.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/MonitorFakes.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

// Two passes over this machine's processes, so CPU figures are real.
std::vector<ProcessRow> machineRows()
{
    SamplingEngine engine;
    (void)engine.sample(HostReadings::none(), true);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    return engine.sample(HostReadings::none(), true).rows;
}

struct Gallery {
    test::MonitorRig rig;
    test::TempDir dir;
    PlistSettingsStore settings{dir.file("settings.plist")};
    ZentrolNavigation navigation;
    AppWindows windows;
    SectionContext context{*rig.monitor, navigation, *rig.timeline, settings, windows};
    ProcessColumnStore columns{settings};
    std::unique_ptr<ProcessesSection> section;

    Gallery()
    {
        std::vector<ProcessRow> rows = machineRows();
        // One more pass with a process gone, so the ended group has an entry.
        std::vector<ProcessRow> first = rows;
        ProcessRow gone = rows.front();
        gone.sample.pid = 999'999;
        gone.sample.name = "build-worker";
        gone.cpuPercent = 1.5;
        first.push_back(gone);
        // A minute of history, so the trend cells have lines to draw.
        std::vector<std::vector<ProcessRow>*> passes;
        std::vector<std::vector<ProcessRow>> history(24, rows);
        for (size_t i = 0; i < history.size(); ++i) {
            for (size_t r = 0; r < history[i].size(); ++r) {
                if (auto& cpu = history[i][r].cpuPercent) *cpu *= 0.5 + 0.5 * std::sin(double(i + r) * 0.6) + 0.5;
            }
            passes.push_back(&history[i]);
        }
        passes.push_back(&first);
        passes.push_back(&rows);
        for (auto* pass : passes) {
            MonitorSnapshot s = rig.snapshot(0.3, *pass);
            s.includesProcesses = true;
            s.date = rig.clock.now();
            rig.monitor->apply(s);
            rig.clock.advance(2);
        }
        (void)settings.setBool("zentrol.list.endedExpanded", true);
        section = std::make_unique<ProcessesSection>(context, nullptr, &columns);
        section->resize(980, 640);
    }
};

TEST(ProcessListGallery, FlatTreeAndAppsWithThisMachinesProcesses)
{
    Gallery g;
    ASSERT_GT(g.rig.monitor->rows().size(), 5u);
    for (ProcessViewMode mode : EnumCases<ProcessViewMode>::all) {
        g.section->setViewMode(mode);
        if (mode != ProcessViewMode::flat) {
            // Open the first few branches, as a user would.
            std::set<int32_t> open;
            for (const auto& line : g.section->list().visibleLines()) {
                if (line.node->children && open.size() < 4) open.insert(line.node->id());
            }
            for (int32_t pid : open) g.section->list().toggleExpanded(pid);
        }
        const auto lines = g.section->list().visibleLines();
        ASSERT_FALSE(lines.empty());
        g.navigation.setSelection(lines[std::min<size_t>(2, lines.size() - 1)].node->id());
        for (bool dark : {false, true}) {
            test::setEnvironment(g.section.get(), dark);
            for (qreal ratio : {1.0, 2.0}) {
                const QImage image = test::render(g.section.get(), ratio);
                EXPECT_FALSE(image.isNull());
                test::saveSnapshot(image, QStringLiteral("process-list-%1-%2-%3x.png")
                                              .arg(QString::fromUtf8(rawValue(mode).data()))
                                              .arg(dark ? "dark" : "light")
                                              .arg(ratio));
            }
        }
    }
    // The foot of the flat list: the ended group, expanded.
    g.section->setViewMode(ProcessViewMode::flat);
    g.section->setSearchText("cpu>=0 bad:word");
    (void)test::render(g.section.get(), 1);  // lays the bar out above the list
    auto* bar = g.section->list().verticalScrollBar();
    bar->setValue(bar->maximum());
    EXPECT_FALSE(g.section->list().endedHeaderRect().isEmpty());
    test::setEnvironment(g.section.get(), true);
    test::saveSnapshot(test::render(g.section.get(), 1), "process-list-foot-dark-1x.png");
    test::setEnvironment(g.section.get(), false);
    test::saveSnapshot(test::render(g.section.get(), 2), "process-list-foot-light-2x.png");
}

TEST(ProcessListGallery, ReplayCards)
{
    test::MonitorRig rig;
    ReplayProcessList replay(*rig.timeline);
    TimelineOffenderSnapshot snap;
    snap.date = rig.clock.now();
    for (int i = 0; i < 10; ++i) {
        TimelineOffender o;
        o.name = "process-" + std::to_string(i);
        o.cpuPercent = 90.0f - float(i) * 8;
        o.memoryBytes = uint64_t(900 - i * 70) << 20;
        o.diskReadRate = float(i) * 200'000;
        snap.offenders.push_back(o);
    }
    rig.timeline->setReplayDate(rig.clock.now());
    TimelineMoment moment;
    moment.offenders = snap;
    rig.timeline->applyMoment(moment, 0);
    replay.resize(520, 820);
    ASSERT_EQ(replay.cardRects().size(), 3u);
    test::renderLooks(&replay, "process-replay");
}

TEST(ProcessListGallery, ExitedBanner)
{
    EndedProcess ended;
    ended.pid = 4242;
    ended.name = "node";
    ended.endedAt = Date::fromTimeIntervalSince1970(1'750'000'000);
    ended.lastSeen = ended.endedAt;
    EXPECT_EQ(ExitedBanner(ended).detail(), "Last-known details below.");
    ended.startTime = Date::fromTimeIntervalSince1970(1'750'000'100);  // after it was last seen
    EXPECT_EQ(ExitedBanner(ended).detail(),
              QString::fromStdString("Ran for " + ZentrolFormat::duration(0) + ". Last-known details below."));
    ended.startTime = Date::fromTimeIntervalSince1970(1'749'996'330);
    ExitedBanner banner(ended);
    EXPECT_EQ(banner.detail(), QString::fromStdString("Ran for " + ZentrolFormat::duration(3670) + ". Last-known details below."));
    EXPECT_EQ(banner.accessibleName(), banner.title() + ". " + banner.detail());
    banner.resize(360, banner.sizeHint().height());
    for (bool dark : {false, true}) {
        test::setEnvironment(&banner, dark);
        test::saveSnapshot(test::render(&banner, 2), QStringLiteral("exited-banner-%1-2x.png").arg(dark ? "dark" : "light"));
    }
}

}  // namespace
}  // namespace zentrol

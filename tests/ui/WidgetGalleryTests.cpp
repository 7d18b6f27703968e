// The widget program's views with a snapshot built from this machine's own
// readings (the app's builder over a real sampling pass), written to the
// shared container and read back by the provider, as the program does; plus
// the preview sample and the edge cases, in every family and appearance, at
// 1× and 2×, to $ZENTROL_UI_SNAPSHOT_DIR for a person to look at.
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "core/cli/CLIReports.h"
#include "core/status/WidgetSnapshotBuilder.h"
#include "core/widget/WidgetSnapshotFile.h"
#include "services/IntentSnapshot.h"
#include "services/SamplingEngine.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "widgets/SnapshotProvider.h"
#include "widgets/ZentrolWidgetView.h"

namespace zentrol {
namespace {

using widgets::SnapshotEntry;
using widgets::SnapshotProvider;
using widgets::WidgetFamily;
using widgets::WidgetTheme;
using widgets::ZentrolWidgetView;

// The widget inputs of one pass, as the app's widget writer gathers them.
WidgetInputs inputsFrom(const MonitorSnapshot& snapshot)
{
    WidgetInputs in;
    in.date = snapshot.date;
    const SystemSnapshot& system = snapshot.system;
    if (system.cpu) in.cpu = system.cpu->total();
    in.coreSummary = std::to_string(std::max(1u, std::thread::hardware_concurrency())) + " cores";
    in.memory = system.memory;
    in.pressure = system.pressure;
    if (system.hardware.volumes)
        for (const VolumeInfo& v : *system.hardware.volumes)
            if (v.isRoot) in.startupVolume = v;
    in.network = system.network;
    in.gpu = system.gpu;
    in.thermal = system.thermal;
    in.health = healthDiagnosis(snapshot);
    std::vector<TopCandidate> apps = CLIReports::topCandidates(snapshot.rows);
    std::sort(apps.begin(), apps.end(),
              [](const TopCandidate& a, const TopCandidate& b) { return a.row.cpuSortValue() > b.row.cpuSortValue(); });
    for (const TopCandidate& app : apps) {
        if (in.topApps.size() == 5) break;
        in.topApps.push_back({app.row.sample.name, app.row.cpuPercent.value_or(0)});
    }
    return in;
}

// A real snapshot: a fresh pass of this machine, with the CPU history of a
// few more passes (a full hour when there is time to watch it).
ZentrolWidgetSnapshot machineSnapshot()
{
    SamplingEngine engine;
    MonitorSnapshot snapshot = freshIntentSnapshot(engine);
    std::vector<double> history;
    const int passes = test::snapshotDir().isEmpty() ? 0 : 24;
    for (int i = 0; i < passes; ++i) {
        if (snapshot.system.cpu) history.push_back(snapshot.system.cpu->total());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        snapshot = engine.sample(snapshot.readings, true);
    }
    if (snapshot.system.cpu) history.push_back(snapshot.system.cpu->total());
    return WidgetSnapshotBuilder::build(inputsFrom(snapshot), history);
}

void renderAll(const SnapshotEntry& entry, const QString& name)
{
    for (WidgetFamily family : {WidgetFamily::small, WidgetFamily::medium, WidgetFamily::large}) {
        for (const WidgetTheme theme : {WidgetTheme{false, false}, WidgetTheme{true, false}, WidgetTheme{false, true},
                                        WidgetTheme{true, true}}) {
            for (qreal scale : {1.0, 2.0}) {
                // Increased contrast only at 2×: it changes three colours.
                if (theme.highContrast && scale == 1) continue;
                const QImage image = ZentrolWidgetView(entry, family, theme).image(scale);
                EXPECT_EQ(image.size(), (ZentrolWidgetView::size(family) * scale).toSize());
                test::saveSnapshot(image, QStringLiteral("widget-%1-%2-%3%4@%5x.png")
                                              .arg(name)
                                              .arg(QString::fromLatin1(rawValue(family).data()))
                                              .arg(theme.dark ? "dark" : "light")
                                              .arg(theme.highContrast ? "-contrast" : "")
                                              .arg(scale));
            }
        }
    }
}

TEST(WidgetGallery, ThisMachinesSnapshotThroughTheContainer)
{
    test::TempDir dir;
    const std::string container = dir.path() + "/Group/" + std::string(WidgetSnapshotFile::appGroupID);
    const ZentrolWidgetSnapshot written = machineSnapshot();
    ASSERT_FALSE(written.metrics.empty());
    ASSERT_TRUE(WidgetSnapshotFile::write(written, container));
    const SnapshotProvider provider(container);
    const auto timeline = provider.timeline(written.generated + 30);
    ASSERT_EQ(timeline.entries.size(), 2u);
    EXPECT_EQ(timeline.entries[0].snapshot.metrics.size(), written.metrics.size());
    renderAll(timeline.entries[0], QStringLiteral("machine"));
    // Its stale form, at the second entry's date.
    const SnapshotEntry& stale = timeline.entries[1];
    ASSERT_TRUE(stale.snapshot.isStale(stale.date));
    for (WidgetFamily family : {WidgetFamily::small, WidgetFamily::medium, WidgetFamily::large})
        for (bool dark : {false, true})
            test::saveSnapshot(ZentrolWidgetView(stale, family, {dark, false}).image(2),
                               QStringLiteral("widget-stale-%1-%2@2x.png")
                                   .arg(QString::fromLatin1(rawValue(family).data()))
                                   .arg(dark ? "dark" : "light"));
}

TEST(WidgetGallery, PreviewAndEdgeCases)
{
    const Date now = Date::fromTimeIntervalSince1970(1'714'557'600);
    renderAll({now, ZentrolWidgetSnapshot::preview(now)}, QStringLiteral("preview"));
    renderAll({now, ZentrolWidgetSnapshot::empty()}, QStringLiteral("empty"));

    // Critical everything, long texts, six metrics, two history values, a
    // long app name, tiny and huge percentages.
    const ZentrolWidgetSnapshot crowded(
        now,
        "Memory is nearly full: Google Chrome Helper (Renderer) has used 11.2 GB for the last 40 minutes and keeps "
        "growing.",
        2,
        {{"CPU", "100%", "all 16 cores busy", 2, 1.0},
         {"MEM", "31.8 GB", "of 32 GB", 2, 0.99},
         {"DISK", "2.1 GB", "free", 2, 0.998},
         {"TEMP", "Critical", "thermal", 2, std::nullopt},
         {"GPU", "97%", "busy", 1, 0.97},
         {"NET", "118 MB/s", "in", 0, std::nullopt}},
        {{"Google Chrome Helper (Renderer) with a very long name", 1587.25},
         {"kworker/u16:3-events_unbound", 0.04},
         {"a", 100}},
        {0.2, 0.95});
    renderAll({now, crowded}, QStringLiteral("crowded"));

    // No CPU or memory reading: the small widget's bottom row stays empty.
    const ZentrolWidgetSnapshot sparse(now, "All calm.", 0, {{"DISK", "412 GB", "free", 0, 0.59}}, {}, {});
    renderAll({now, sparse}, QStringLiteral("sparse"));
}

}  // namespace
}  // namespace zentrol

// Range insights over a dragged span, and exporting the history to CSV files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "Zentrol/Timeline/HistoryExporter.h"
#include "halvora/HalvoraButton.h"
#include "Zentrol/Live/TimelineModel.h"
#include "Zentrol/Timeline/TimelineRangeModel.h"
#include "Zentrol/Live/TimelineRecorder.h"
#include "core/common/ZonedCalendar.h"
#include "core/history/TimelineCSV.h"
#include "platform/sim/InMemorySettingsStore.h"

namespace zentrol {
namespace {

constexpr double start = 1'750'000'000;

struct Rig {
    ManualClock clock{Date::fromTimeIntervalSince1970(start)};
    InMemorySettingsStore settings;
    TimelineRecorder* recorder = nullptr;
    std::unique_ptr<TimelineModel> timeline;

    Rig()
    {
        auto owned = std::make_unique<TimelineRecorder>(
            std::nullopt, TimelinePolicy::standard(TimelineRetention::week), clock);
        recorder = owned.get();
        timeline = std::make_unique<TimelineModel>(settings, std::move(owned), clock);
    }

    void recordBusyHour()
    {
        const Date t = clock.now();
        for (int i = 0; i < 360; ++i) {
            const Date d = t + -3600 + i * 10.0;
            recorder->record(TimelineSample(d, 10, i < 180 ? 0.2f : 0.7f, std::nullopt, 0.6f, i == 200 ? 4 : 1, 0,
                                            std::nullopt, 1000, 500, 2000, 100, std::nullopt));
            if (i % 6 == 0)
                recorder->record(TimelineOffenderSnapshot{
                    d, 60,
                    {TimelineOffender("Builder", i < 180 ? 20.0f : 300.0f, 800'000'000, 0, 0),
                     TimelineOffender("Browser", 50, 1'500'000'000, 1000, 0)}});
        }
    }
};

TEST(TimelineRangeModel, ADragSelectsASpanClampedToTheWindowInEitherDirection)
{
    Rig rig;
    TimelineModel& t = *rig.timeline;
    TimelineRangeModel range;
    QSignalSpy changes(&range, &TimelineRangeModel::selectionChanged);

    range.setSelection(100, 101.88, 400, t);  // 16.9 s: too short
    EXPECT_FALSE(range.selection());
    range.setSelection(100, 102, 400, t);  // exactly 18 s
    ASSERT_TRUE(range.selection());
    EXPECT_DOUBLE_EQ(range.selection()->upper - range.selection()->lower, 18);

    range.setSelection(300, 100, 400, t);
    const auto backwards = *range.selection();
    range.setSelection(100, 300, 400, t);
    EXPECT_EQ(*range.selection(), backwards);
    EXPECT_EQ(backwards.lower, t.windowStart() + 900);

    range.setSelection(-50, 900, 400, t);
    EXPECT_EQ(range.selection()->lower, t.windowStart());
    EXPECT_EQ(range.selection()->upper, t.windowEnd());

    const int before = static_cast<int>(changes.count());
    range.setSelection(10, 300, 0, t);
    EXPECT_EQ(changes.count(), before);
}

TEST(TimelineRangeModel, OnlyTheLatestComputationIsAppliedAndItFollowsTheSelection)
{
    Rig rig;
    rig.recordBusyHour();
    TimelineModel& t = *rig.timeline;
    TimelineRangeModel range;
    range.setHighlightedApp("Builder");
    range.refresh(t);
    range.setSelection(TimelineRangeModel::Range{t.windowEnd() + -1800, t.windowEnd()});
    range.refresh(t);
    EXPECT_TRUE(range.isLoading());
    QSignalSpy results(&range, &TimelineRangeModel::resultsChanged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !range.isLoading(); }, 10000));
    EXPECT_EQ(results.count(), 1) << "the first answer is dropped";
    ASSERT_FALSE(range.topApps().empty());
    EXPECT_EQ(range.topApps().front().name, "Builder");
    ASSERT_TRUE(range.peaks().cpu);
    EXPECT_NEAR(range.peaks().cpu->value, 0.7, 1e-6);
    EXPECT_EQ(range.appSeries().size(), 360u);

    range.setHighlightedApp(std::nullopt);
    range.setMetric(RangeAppMetric::memory);
    range.refresh(t);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !range.isLoading(); }, 10000));
    EXPECT_TRUE(range.appSeries().empty());
    EXPECT_EQ(range.topApps().front().name, "Browser");
}

TEST(HistoryExporter, WritesTheThreeFilesIntoANamedFolderAndClearsAnEarlierError)
{
    Rig rig;
    rig.recordBusyHour();
    QTemporaryDir dir;
    QFile blocker(dir.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    HistoryExporter exporter;
    QStringList revealed;
    exporter.setRevealer([&](const QString& folder) { revealed << folder; });
    QSignalSpy errors(&exporter, &HistoryExporter::lastErrorChanged);

    exporter.start(*rig.recorder, TimelineZoom::hour, rig.clock.now(), dir.filePath("not-a-folder"));
    EXPECT_TRUE(exporter.isExporting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !exporter.isExporting(); }, 10000));
    ASSERT_TRUE(exporter.lastError());
    EXPECT_FALSE(exporter.lastError()->isEmpty());
    EXPECT_TRUE(revealed.isEmpty());

    exporter.start(*rig.recorder, TimelineZoom::hour, rig.clock.now(), dir.path());
    EXPECT_FALSE(exporter.lastError()) << "the error goes when the next export starts";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !exporter.isExporting(); }, 10000));
    EXPECT_FALSE(exporter.lastError());
    const QString name = QString::fromStdString(
        TimelineCSV::folderName(rig.clock.now(), ZonedCalendar::currentTimeZoneID()));
    ASSERT_EQ(revealed, QStringList{QDir(dir.path()).filePath(name)});
    for (const char* file : {"mac_by_minute.csv", "mac_by_hour.csv", "apps_by_hour.csv"}) {
        SCOPED_TRACE(file);
        QFile csv(QDir(revealed.front()).filePath(file));
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
        const QByteArray bytes = csv.readAll();
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
        EXPECT_GT(bytes.count('\n'), 1);
    }
}

TEST(HistoryExporter, FolderNameAndTexts)
{
    // 2025-03-04 14:05:09 UTC
    const Date date = Date::fromTimeIntervalSince1970(1'741'097'109);
    EXPECT_EQ(TimelineCSV::folderName(date, "UTC"), "Zentrol History 2025-03-04 at 14.05.09");
    EXPECT_EQ(HistoryExporter::panelMessage(TimelineZoom::week),
              QStringLiteral("Zentrol creates a folder with three CSV files for the last 7 d."));

    Rig rig;
    HistoryExportButton row(*rig.timeline);
    EXPECT_EQ(row.detailText(), QStringLiteral("The last 1 h, as set on the timeline"));
    HistoryExportMenuAction action(*rig.timeline);
    EXPECT_TRUE(action.isEnabled());
    rig.timeline->setEnabled(false);
    EXPECT_FALSE(action.isEnabled()) << "recording off disables the menu command";
    EXPECT_TRUE(row.button()->isEnabled()) << "but the settings row still exports";
}

}  // namespace
}  // namespace zentrol

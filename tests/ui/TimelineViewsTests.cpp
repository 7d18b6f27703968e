// The Timeline views as a user meets them: the scrub track replays and
// selects, the strip folds up when narrow, the banner names the replayed
// moment, and the section renders a recorded day in every look.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

#include "Zentrol/Timeline/RangeInsightsPanel.h"
#include "Zentrol/Timeline/ReplayBanner.h"
#include "Zentrol/Live/TimelineModel.h"
#include "Zentrol/Timeline/TimelineRangeModel.h"
#include "Zentrol/Live/TimelineRecorder.h"
#include "Zentrol/Timeline/TimelineScrubber.h"
#include "Zentrol/Timeline/TimelineSectionView.h"
#include "halvora/HalvoraThemeColor.h"
#include "platform/sim/InMemorySettingsStore.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

struct Rig {
    ManualClock clock{Date::fromTimeIntervalSince1970(1'765'890'000)};
    InMemorySettingsStore settings;
    TimelineRecorder* recorder = nullptr;
    std::unique_ptr<TimelineModel> timeline;
    TimelineRangeModel range;

    Rig()
    {
        auto owned = std::make_unique<TimelineRecorder>(
            std::nullopt, TimelinePolicy::standard(TimelineRetention::week), clock);
        recorder = owned.get();
        timeline = std::make_unique<TimelineModel>(settings, std::move(owned), clock);
    }

    // A working day: a quiet morning, a long build after lunch that heats
    // the machine, a memory squeeze in the evening; a minute apart, with
    // the heaviest apps every ten minutes.
    void recordDay()
    {
        const Date end = clock.now();
        for (int m = 24 * 60; m > 0; --m) {
            const Date d = end + -60.0 * m;
            const double hour = 24.0 - m / 60.0;
            const bool build = hour > 13 && hour < 15.5;
            const bool squeeze = hour > 19 && hour < 20;
            const double wave = 0.5 + 0.5 * std::sin(m / 7.0);
            const float cpu = static_cast<float>(build ? 0.7 + 0.2 * wave : 0.06 + 0.12 * wave);
            const uint8_t thermal = build && hour > 14 ? 2 : build ? 1 : 0;
            const uint8_t pressure = squeeze ? (hour > 19.5 ? 4 : 2) : 1;
            recorder->record(TimelineSample(d, 60, cpu, std::min(1.0f, cpu + 0.15f), squeeze ? 0.92f : 0.58f,
                                            pressure, thermal, std::nullopt, 40'000 + 900'000 * wave,
                                            12'000 + 80'000 * wave, build ? 6e6 * wave : 2e5 * wave,
                                            build ? 3e6 : 1e5 * wave, std::nullopt));
            if (m % 2 == 0)
                recorder->record(TimelineOffenderSnapshot{
                    d, 120,
                    {TimelineOffender("cc1plus", build ? 520 : 0, 900'000'000, build ? 4e6 : 0, build ? 2e6 : 0),
                     TimelineOffender("Firefox", 35, 2'400'000'000, 5e4, 2e4, 3e5, 4e4),
                     TimelineOffender("Slack", 8, 700'000'000, 1e4, 1e4),
                     TimelineOffender("Xorg", 4, 300'000'000, 0, 0),
                     TimelineOffender("Visual Studio Code", squeeze ? 60 : 12, squeeze ? 4'800'000'000 : 1'100'000'000,
                                      1e5, 3e5)}});
        }
    }

    void reload()
    {
        const Date before = timeline->windowEnd();
        clock.advance(1);
        timeline->reload();
        ASSERT_TRUE(QTest::qWaitFor([&] { return timeline->windowEnd() != before; }, 20000));
    }
};

TEST(ScrubTrack, APressReplaysThatPointAndTheRightEdgeIsLive)
{
    Rig rig;
    TimelineScrubber strip(*rig.timeline, rig.range);
    strip.resize(900, 48);
    strip.show();
    ScrubTrack* track = strip.track();
    ASSERT_GT(track->width(), 100);
    const int x = static_cast<int>(std::lround(track->width() * 0.99));
    QTest::mousePress(track, Qt::LeftButton, Qt::NoModifier, QPoint(x, 10));
    QTest::mouseRelease(track, Qt::LeftButton, Qt::NoModifier, QPoint(x, 10));
    ASSERT_TRUE(rig.timeline->isReplaying());
    const double expected = 3600 * (1 - static_cast<double>(x) / track->width());
    EXPECT_NEAR(rig.timeline->windowEnd() - *rig.timeline->replayDate(), expected, 1e-6);
    EXPECT_TRUE(strip.nowButton()->isEnabled());

    QTest::mousePress(track, Qt::LeftButton, Qt::NoModifier, QPoint(track->width(), 10));
    EXPECT_FALSE(rig.timeline->isReplaying());
    EXPECT_FALSE(strip.nowButton()->isEnabled());

    QTest::mousePress(track, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    EXPECT_TRUE(rig.timeline->isReplaying());
    QTest::mouseClick(strip.nowButton(), Qt::LeftButton);
    EXPECT_FALSE(rig.timeline->isReplaying());
}

TEST(ScrubTrack, PressAtNinetyNinePercentOfAFixedTrackReplaysThirtySixSecondsBack)
{
    Rig rig;
    ScrubTrack track(*rig.timeline, rig.range);
    track.resize(400, ScrubTrack::trackHeight);
    track.show();
    QTest::mousePress(&track, Qt::LeftButton, Qt::NoModifier, QPoint(396, 10));
    ASSERT_TRUE(rig.timeline->replayDate());
    EXPECT_NEAR(rig.timeline->windowEnd() - *rig.timeline->replayDate(), 36, 1e-6);
}

TEST(ScrubTrack, AShiftDragSelectsAndReleasingShiftMidwayScrubs)
{
    Rig rig;
    ScrubTrack track(*rig.timeline, rig.range);
    track.resize(400, ScrubTrack::trackHeight);
    track.show();
    QTest::mousePress(&track, Qt::LeftButton, Qt::ShiftModifier, QPoint(100, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 10), track.mapToGlobal(QPointF(300, 10)), Qt::NoButton,
                     Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(&track, &move);
    ASSERT_TRUE(rig.range.selection());
    EXPECT_DOUBLE_EQ(rig.range.selection()->upper - rig.range.selection()->lower, 1800);
    EXPECT_FALSE(rig.timeline->isReplaying());

    QMouseEvent plain(QEvent::MouseMove, QPointF(200, 10), track.mapToGlobal(QPointF(200, 10)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&track, &plain);
    EXPECT_TRUE(rig.timeline->isReplaying());
    EXPECT_DOUBLE_EQ(rig.range.selection()->upper - rig.range.selection()->lower, 1800);
}

TEST(TimelineScrubber, FoldsThePickerAndNowButtonBelow560Points)
{
    Rig rig;
    TimelineScrubber strip(*rig.timeline, rig.range);
    strip.show();
    strip.resize(559, 48);
    QApplication::processEvents();
    EXPECT_TRUE(strip.isCompact());
    EXPECT_TRUE(strip.zoomMenu()->isVisible());
    EXPECT_FALSE(strip.zoomSegments()->isVisible());
    EXPECT_TRUE(strip.nowButton()->isCompact());
    strip.resize(560, 48);
    QApplication::processEvents();
    EXPECT_FALSE(strip.isCompact());
    EXPECT_FALSE(strip.zoomMenu()->isVisible());
    EXPECT_TRUE(strip.zoomSegments()->isVisible());
    EXPECT_FALSE(strip.nowButton()->isCompact());

    strip.chooseZoom(TimelineZoom::week);
    EXPECT_EQ(rig.timeline->zoom(), TimelineZoom::week);
}

TEST(ReplayBanner, NamesTheConditionOfTheReplayedMoment)
{
    struct Case {
        uint8_t thermal;
        uint8_t pressure;
        const char* text;
    };
    for (const Case& c : {Case{2, 4, "Thermal serious · memory pressure critical"},
                          Case{0, 1, "Thermal nominal · memory pressure normal"},
                          Case{9, 3, "Thermal nominal · memory pressure normal"},
                          Case{1, 2, "Thermal fair · memory pressure warning"}}) {
        SCOPED_TRACE(c.text);
        TimelineMoment moment;
        moment.sample = TimelineSample(Date(), 1, 0.5f, std::nullopt, 0.5f, c.pressure, c.thermal, std::nullopt, 0, 0,
                                       0, 0, std::nullopt);
        EXPECT_EQ(ReplayBanner::detailText(moment), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(ReplayBanner::detailText(TimelineMoment{}),
              QStringLiteral("Nothing recorded here (asleep or Zentrol wasn’t running)"));
    EXPECT_FALSE(ReplayBanner::detailText(std::nullopt));

    Rig rig;
    QWidget host;
    auto& banner = *new ReplayBanner(*rig.timeline, &host);
    host.show();
    EXPECT_FALSE(banner.isVisible()) << "live: no banner and no room";
    rig.timeline->setReplayDate(rig.clock.now() + -600);
    EXPECT_TRUE(banner.isVisible());
    EXPECT_TRUE(banner.titleText().startsWith(QStringLiteral("Replaying ")));
    QTest::mouseClick(banner.backButton(), Qt::LeftButton);
    EXPECT_FALSE(rig.timeline->isReplaying());
    EXPECT_FALSE(banner.isVisible());
}

TEST(RangeInsightsPanel, TextsOfTheLimitBoxAndAppFigures)
{
    TimelinePeaks peaks;
    EXPECT_EQ(RangeInsightsPanel::limitText(peaks), QStringLiteral("—"));
    peaks.recordedSeconds = 3600;
    peaks.throttledSeconds = 59;
    EXPECT_EQ(RangeInsightsPanel::limitText(peaks), QStringLiteral("None"));
    peaks.throttledSeconds = 3900;
    peaks.pressureSeconds = 120;
    EXPECT_EQ(RangeInsightsPanel::limitText(peaks), QStringLiteral("Throttled 1 h 05 min · Pressure 2 min"));

    RangeApp app;
    app.cpuSeconds = 90;
    EXPECT_EQ(RangeInsightsPanel::appValueText(app, RangeAppMetric::cpu), QStringLiteral("2 CPU-min"));
    app.cpuSeconds = 30;
    EXPECT_EQ(RangeInsightsPanel::appValueText(app, RangeAppMetric::cpu), QStringLiteral("0.5 CPU-min"));

    const auto cells = RangeInsightsPanel::peakCells(peaks);
    ASSERT_EQ(cells.size(), 3u) << "no battery cell without a drain peak";
    EXPECT_EQ(cells[1].value, QStringLiteral("Normal"));
    EXPECT_EQ(cells[2].value, QStringLiteral("Nominal"));
    EXPECT_FALSE(cells[1].date);
}

TEST(TimelineSection, CursorValuesAndTheHeader)
{
    TimelineSample s(Date(), 1, 1.2f, std::nullopt, -0.1f, 1, 0, std::nullopt, 0, 0, 2048, 0, std::nullopt);
    EXPECT_EQ(TimelineSectionView::cursorValueText(TileKind::cpu, s), QStringLiteral("100%"));
    EXPECT_EQ(TimelineSectionView::cursorValueText(TileKind::memory, s), QStringLiteral("0%"));
    EXPECT_TRUE(TimelineSectionView::cursorValueText(TileKind::disk, s).startsWith(QStringLiteral("R ")));
    EXPECT_TRUE(TimelineSectionView::cursorValueText(TileKind::gpu, s).isEmpty());

    Rig rig;
    TimelineSectionView view(*rig.timeline, rig.range);
    EXPECT_EQ(view.headerTitle(), QStringLiteral("History · 1 h"));
    rig.timeline->setZoom(TimelineZoom::month);
    EXPECT_EQ(view.headerTitle(), QStringLiteral("History · 30 d"));
    EXPECT_TRUE(view.headerDetail().isEmpty());
}

// The section between the banner and the strip, as the main window shows it.
class TimelinePage : public QWidget {
public:
    TimelinePage(TimelineModel& timeline, TimelineRangeModel& range)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new ReplayBanner(timeline, this));
        section = new TimelineSectionView(timeline, range, this);
        column->addWidget(section, 1);
        column->addWidget(new TimelineScrubber(timeline, range, this));
    }
    TimelineSectionView* section = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), HalvoraThemeColor::resolve(HalvoraThemeColor::Token::background, this));
    }
};

TEST(TimelineSection, RendersARecordedDayLiveAndReplaying)
{
    Rig rig;
    rig.recordDay();
    rig.timeline->setZoom(TimelineZoom::day);
    rig.reload();
    ASSERT_FALSE(rig.timeline->series().empty());
    EXPECT_TRUE(rig.timeline->earliest());

    TimelinePage page(*rig.timeline, rig.range);
    page.resize(980, 1480);
    rig.range.setHighlightedApp("cc1plus");
    rig.range.setSelection(TimelineRangeModel::Range{rig.timeline->windowEnd() + -11 * 3600.0,
                                                     rig.timeline->windowEnd() + -8.5 * 3600.0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.range.isLoading(); }, 20000));
    ASSERT_FALSE(rig.range.topApps().empty());

    for (bool replaying : {false, true}) {
        if (replaying) {
            rig.timeline->setReplayDate(rig.timeline->windowEnd() + -9.6 * 3600.0);
            ASSERT_TRUE(QTest::qWaitFor([&] { return rig.timeline->replayMoment().has_value(); }, 20000));
            EXPECT_TRUE(rig.timeline->replayMoment()->sample);
            EXPECT_FALSE(rig.timeline->replayMoment()->topCPU().empty());
            EXPECT_FALSE(page.section->charts().front()->valueText().isEmpty());
        }
        for (bool dark : {false, true}) {
            for (qreal ratio : {1.0, 2.0}) {
                test::setEnvironment(&page, dark);
                const QImage image = test::render(&page, ratio);
                EXPECT_FALSE(image.isNull());
                test::saveSnapshot(image, QStringLiteral("timeline-%1-%2-%3x.png")
                                              .arg(replaying ? "replay" : "live", dark ? "dark" : "light")
                                              .arg(ratio));
            }
        }
    }

    // The strip alone, narrow and wide.
    for (int width : {520, 900}) {
        TimelineScrubber strip(*rig.timeline, rig.range);
        strip.resize(width, 48);
        test::setEnvironment(&strip, true);
        test::saveSnapshot(test::render(&strip, 2), QStringLiteral("timeline-strip-%1.png").arg(width));
    }
}

}  // namespace
}  // namespace zentrol

// Renders the Overview, its detail pages and the share card from this
// machine's live readings, in light and dark at 1x and 2x. The images go to
// $ZENTROL_UI_SNAPSHOT_DIR when it is set.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTest>

#include <unistd.h>

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/QtSleeper.h"
#include "Zentrol/Live/TickSource.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/Overview/OverviewTile.h"
#include "Zentrol/Overview/OverviewView.h"
#include "Zentrol/Overview/ShareCard.h"
#include "Zentrol/Overview/TileDetailView.h"
#include "Zentrol/Live/TimelineModel.h"
#include "core/common/Clock.h"
#include "platform/sim/InMemorySettingsStore.h"
#include "services/ProcessNetworkSampler.h"
#include "services/SamplerDemandBoard.h"
#include "tests/support/ChildProcess.h"
#include "tests/ui/MonitorFakes.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol::test {
namespace {

// The live monitor on this machine's real readings.
struct LiveMachine {
    InMemorySettingsStore settings;
    QtSleeper sleeper;
    NoRunningApplications apps;
    std::unique_ptr<TimelineModel> timeline;
    std::unique_ptr<ProcessMonitor> monitor;
    ZentrolNavigation nav;
    TimelineState history;
    OverviewContext context;

    LiveMachine()
        : timeline(std::make_unique<TimelineModel>(settings, std::make_unique<RecordingTimeline>())),
          monitor(std::make_unique<ProcessMonitor>(ProcessMonitor::Dependencies{
              settings,
              *timeline,
              SystemClock::shared(),
              sleeper,
              std::make_unique<EngineTickSource>(),
              std::make_unique<ProcessNetworkSampler>(std::make_unique<SocketTableNetworkSource>(SystemClock::shared()),
                                                      SystemClock::shared()),
              apps,
              SamplerDemandBoard::shared(),
              nullptr,
              nullptr,
              nullptr,
              nullptr,
              static_cast<uint32_t>(::geteuid()),
              static_cast<int32_t>(::getpid()),
          })),
          context{*monitor, nav, *timeline, settings, [this] { return history; }}
    {
        history.windowEnd = SystemClock::shared().now();
    }

    // Samples the machine `count` times about a second apart.
    void sample(int count)
    {
        for (int i = 0; i < count; ++i) {
            bool done = false;
            monitor->tick(true, [&] { done = true; });
            QElapsedTimer waited;
            waited.start();
            while (!done && waited.elapsed() < 20000) QTest::qWait(20);
            QTest::qWait(1000);
        }
        history.windowEnd = SystemClock::shared().now();
    }

    // An hour of recorded history shaped like a working day, for the
    // history cards, the slow moments and a replayed moment.
    void recordHour()
    {
        const Date end = SystemClock::shared().now();
        history.series.clear();
        for (int i = 0; i < 360; ++i) {
            TimelineSample s;
            s.date = end.addingTimeInterval(-3600 + i * 10);
            s.span = 10;
            const double wave = 0.25 + 0.2 * std::sin(i / 17.0) + (i > 200 && i < 230 ? 0.45 : 0);
            s.cpu = static_cast<float>(std::clamp(wave, 0.02, 0.98));
            s.cpuPeak = std::min(1.0f, s.cpu + 0.1f);
            s.memory = static_cast<float>(0.55 + 0.1 * std::sin(i / 40.0));
            s.pressure = i > 210 && i < 225 ? 2 : 1;
            s.thermal = i > 215 && i < 222 ? 1 : 0;
            s.diskRead = static_cast<float>(2e6 + 1.5e6 * std::sin(i / 9.0));
            s.diskWrite = static_cast<float>(1e6 + 8e5 * std::cos(i / 11.0));
            s.networkIn = static_cast<float>(3e5 + 2e5 * std::sin(i / 5.0));
            s.networkOut = static_cast<float>(6e4 + 4e4 * std::cos(i / 7.0));
            history.series.push_back(s);
        }
        history.slowMoments = TimelineInsights::slowMoments(history.series, 4, 300, 0.3);
        history.windowEnd = end;
    }
};

void shoot(QWidget* widget, const QString& name, QSize size)
{
    widget->resize(size);
    advanceClock(0.5);  // past the page's fade
    for (bool dark : {false, true}) {
        // Without motion: a page opened after the first one shows at once.
        setEnvironment(widget, dark, false, true);
        for (qreal scale : {1.0, 2.0}) {
            const QImage image = render(widget, scale);
            EXPECT_FALSE(image.isNull());
            saveSnapshot(image, QString("%1-%2-%3x.png").arg(name, dark ? "dark" : "light").arg(scale));
        }
    }
}

class OverviewGallery : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        machine = new LiveMachine;
        busy = new ChildProcess({"sh", "-c", "while :; do :; done"});
        machine->sample(3);
    }
    static void TearDownTestSuite()
    {
        delete busy;
        delete machine;
    }
    static LiveMachine* machine;
    static ChildProcess* busy;
};
LiveMachine* OverviewGallery::machine = nullptr;
ChildProcess* OverviewGallery::busy = nullptr;

TEST_F(OverviewGallery, OverviewPage)
{
    OverviewView view(machine->context);
    view.show();
    machine->sample(1);
    view.refresh();
    EXPECT_FALSE(machine->monitor->rows().empty());
    shoot(&view, "overview", QSize(1100, 980));
    shoot(&view, "overview-narrow", QSize(600, 1500));
    machine->recordHour();
    view.refresh();
    shoot(&view, "overview-history", QSize(1100, 980));
}

TEST_F(OverviewGallery, DetailPages)
{
    machine->recordHour();
    OverviewView view(machine->context);
    setEnvironment(&view, false, false, true);  // pages appear without their fade
    view.show();
    for (TileKind kind : EnumCases<TileKind>::all) {
        machine->nav.setFocusedTile(kind);
        view.refresh();
        ASSERT_TRUE(view.detail());
        shoot(&view, QString("detail-") + QString::fromLatin1(rawValue(kind).data()), QSize(1000, 1400));
    }
    machine->nav.setFocusedTile(std::nullopt);
}

TEST_F(OverviewGallery, ReplayedMoment)
{
    machine->recordHour();
    auto& h = machine->history;
    h.replayDate = h.series[215].date;
    h.replayMoment = TimelineMoment{};
    h.replayMoment->sample = h.series[215];
    h.replayMoment->offenders = TimelineOffenderSnapshot{};
    h.replayMoment->offenders->offenders = {TimelineOffender("clang++", 180, 900'000'000, 2e6, 1e6),
                                            TimelineOffender("firefox-esr", 45, 1'800'000'000, 3e5, 1e5),
                                            TimelineOffender("Xvfb", 12, 120'000'000, 0, 0)};
    OverviewView view(machine->context);
    view.show();
    view.refresh();
    shoot(&view, "overview-replay", QSize(1100, 980));
    setEnvironment(&view, false, false, true);
    machine->nav.setFocusedTile(TileKind::cpu);
    shoot(&view, "detail-cpu-replay", QSize(1000, 1000));
    machine->nav.setFocusedTile(std::nullopt);

    const auto content = ShareCardSource::content(*machine->monitor, h);
    saveSnapshot(ShareCardExport::image(content, ShareCardBackground::dark, true), "sharecard-replay-dark.png");
    h.replayDate.reset();
    h.replayMoment.reset();
}

TEST_F(OverviewGallery, ShareCards)
{
    const auto content = ShareCardSource::content(*machine->monitor, machine->history);
    EXPECT_FALSE(content.tiles.empty());
    for (ShareCardBackground background : EnumCases<ShareCardBackground>::all) {
        const QImage image = ShareCardExport::image(content, background, false);
        EXPECT_EQ(image.size(), QSize(2400, 1260));
        // Transparent cards are shown over a checker so they can be looked at.
        QImage shown = image;
        if (background == ShareCardBackground::transparent) {
            shown = QImage(image.size(), QImage::Format_RGB32);
            QPainter p(&shown);
            for (int y = 0; y < shown.height(); y += 40)
                for (int x = 0; x < shown.width(); x += 40)
                    p.fillRect(x, y, 40, 40, ((x + y) / 40) % 2 ? QColor(200, 200, 200) : QColor(240, 240, 240));
            p.drawImage(0, 0, image);
        }
        saveSnapshot(shown, QString("sharecard-%1.png").arg(QString::fromLatin1(rawValue(background).data())));
    }
}

}  // namespace
}  // namespace zentrol::test

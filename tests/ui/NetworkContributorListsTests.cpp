// The lists of apps behind the network reading: live from the monitor's
// per-process store, or recorded near a replayed moment.
#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/Network/NetworkContributorLists.h"
#include "Zentrol/Network/NetworkStyle.h"
#include "Zentrol/Live/TimelineModel.h"
#include "Zentrol/Live/TimelineRecorder.h"
#include "Zentrol/Overview/OverviewTile.h"
#include "Zentrol/Overview/OverviewView.h"
#include "Zentrol/Overview/TileDetailView.h"
#include "core/system/DisplayUnits.h"
#include "tests/ui/MonitorFakes.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

ProcessRow row(int32_t pid, const char* name, std::optional<std::string> path = std::nullopt, int32_t ppid = 1)
{
    ProcessRow r;
    r.sample.pid = pid;
    r.sample.ppid = ppid;
    r.sample.name = name;
    r.sample.path = std::move(path);
    r.sample.uid = 1000;
    return r;
}

// Answers the pending full tick with these rows and one per-process network
// reading (or the sampler's "unavailable"). Rates come as the sampler gives
// them: from the second of two readings a tick apart, so a reading that sets
// the baseline answers a tick first.
void answerWithTraffic(test::MonitorRig& rig, std::vector<ProcessRow> rows,
                       std::optional<PidMap<Throughput>> rates)
{
    const auto answer = [&](ProcessNetworkSampler::Outcome outcome) {
        if (rig.source->pending.empty()) rig.monitor->tick(true);
        auto pending = std::move(rig.source->pending.front());
        rig.source->pending.pop_front();
        MonitorSnapshot snapshot = rig.snapshot(0.25, rows);
        snapshot.includesProcesses = true;
        snapshot.readings = pending.request.readings;
        pending.done(TickResult{std::move(snapshot), std::move(outcome)});
    };
    if (!rates) return answer(ProcessNetworkSampler::Unavailable{});
    answer(ProcessNetworkReading{rig.clock.now(), std::nullopt, {}, {}});
    answer(ProcessNetworkReading{rig.clock.now(), std::move(rates), {}, {}});
}

std::vector<QString> names(const std::vector<NetworkContributorLine>& lines)
{
    std::vector<QString> out;
    for (const auto& l : lines) out.push_back(l.name);
    return out;
}

// The Overview on a monitor whose timeline records into the app's own
// recorder (in memory) and reads a replayed moment back from it.
struct ReplayRig {
    TimelineRecorder* recorder = nullptr;  // set as the rig is made
    test::MonitorRig rig{{}, nullptr, nullptr, 1000, [this](const Clock& clock) {
                             auto owned = std::make_unique<TimelineRecorder>(
                                 std::nullopt, TimelinePolicy::standard(TimelineRetention::week), clock);
                             recorder = owned.get();
                             return owned;
                         }};
    ZentrolNavigation navigation;
    OverviewContext context{*rig.monitor, navigation, *rig.timeline, rig.settings, {}};
    std::unique_ptr<OverviewView> view;

    // A minute of samples up to `at`, with the heaviest apps at `at`.
    void record(Date at, std::vector<TimelineOffender> offenders)
    {
        for (int s = 60; s >= 0; s -= 10)
            recorder->record(TimelineSample(at + -double(s), 10, 0.3f, 0.3f, 0.5f, 1, 0, std::nullopt, 1e4, 1e4, 0, 0,
                                            std::nullopt));
        recorder->record(TimelineOffenderSnapshot{at, 60, std::move(offenders)});
    }
    // The user clicks the network tile, then replays `at`.
    void openNetworkTileAt(Date at)
    {
        if (!view) {
            view = std::make_unique<OverviewView>(context);
            view->resize(1000, 900);
            view->show();
            QApplication::processEvents();
            for (OverviewTile* tile : view->grid()->tiles())
                if (tile->reading().kind == TileKind::network)
                    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        }
        rig.timeline->setReplayDate(at);
    }
    // What the network detail paints, once it shows what `ready` waits for.
    QStringList painted(const std::function<bool(const QStringList&)>& ready)
    {
        QStringList texts;
        test::waitUntil([&] {
            auto* detail = view ? view->detail() : nullptr;
            auto* tile = detail ? detail->findChild<NetworkTileContributors*>() : nullptr;
            texts = tile ? test::paintedStrings(tile) : QStringList();
            return ready(texts);
        });
        return texts;
    }
};

// Only the recorded names, in the order they are painted.
QStringList namesAmong(const QStringList& painted, const QStringList& recorded)
{
    QStringList out;
    for (const QString& text : painted)
        if (recorded.contains(text)) out << text;
    return out;
}

TEST(NetworkContributorLists, SayWhatIsMeasuredLiveAndWhatWasRecorded)
{
    test::MonitorRig rig;
    ZentrolNavigation navigation;
    NetworkAppsList list(5, *rig.monitor, rig.timeline.get(), navigation);
    list.resize(320, 200);
    EXPECT_TRUE(list.lines().empty());
    EXPECT_TRUE(test::paintedStrings(&list).contains(QStringLiteral("Measuring…"))) << "before the first reading";

    InspectorNetworkTraffic inspector(42, *rig.monitor);
    EXPECT_FALSE(inspector.texts());  // no reading yet: no section

    // Replayed in the Overview's network tile: the apps that moved bytes
    // then, the one without traffic left out, and no buttons.
    ReplayRig replay;
    const Date then = replay.rig.clock.now() + -600;
    replay.record(then, {TimelineOffender("Mail", 1, 0, 0, 0, 100, 0), TimelineOffender("Safari", 1, 0, 0, 0, 400, 0),
                         TimelineOffender("Idle", 1, 0, 0, 0, 0, 0)});
    replay.openNetworkTileAt(then);
    const QStringList recorded{"Mail", "Safari", "Idle"};
    const auto shown = replay.painted([&](const QStringList& t) { return namesAmong(t, recorded).size() == 2; });
    EXPECT_TRUE(shown.contains(QStringLiteral("Network users then"))) << shown.join(" | ").toStdString();
    EXPECT_EQ(namesAmong(shown, recorded).join(", ").toStdString(), "Safari, Mail") << shown.join(" | ").toStdString();
    auto* tile = replay.view->detail()->findChild<NetworkTileContributors*>();
    ASSERT_TRUE(tile);
    EXPECT_TRUE(tile->findChildren<QAbstractButton*>().empty()) << "replayed rows are not buttons";
    auto* apps = tile->findChild<NetworkAppsList*>();
    ASSERT_TRUE(apps);
    const auto lines = apps->lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_DOUBLE_EQ(lines[0].fraction, 1.0);
    EXPECT_DOUBLE_EQ(lines[1].fraction, 0.5);  // a quarter of the traffic, half the bar

    // A moment with nothing recorded near it says so.
    replay.openNetworkTileAt(then + -7200);
    const QString none = QStringLiteral("No network use was recorded near this moment.");
    const auto empty = replay.painted([&](const QStringList& t) { return t.contains(none); });
    EXPECT_TRUE(empty.contains(none)) << empty.join(" | ").toStdString();
    EXPECT_TRUE(namesAmong(empty, recorded).isEmpty());

    // A tap on an id the monitor does not hold changes nothing.
    list.openInProcesses(999999);
    EXPECT_EQ(navigation.section(), ZentrolSection::overview);
}

TEST(NetworkContributorLists, ReplayedTileShowsAtMostFiveUsersInTotalOrder)
{
    ReplayRig replay;
    const Date then = replay.rig.clock.now() + -300;
    std::vector<TimelineOffender> offenders;
    for (const char* name : {"g", "f", "e", "d", "c", "b", "a"}) offenders.push_back(TimelineOffender(name, 1, 0, 0, 0, 50, 50));
    offenders.push_back(TimelineOffender("heavy", 1, 0, 0, 0, 2048, 1024));
    replay.record(then, offenders);
    replay.openNetworkTileAt(then);
    const QStringList recorded{"a", "b", "c", "d", "e", "f", "g", "heavy"};
    const auto shown = replay.painted([&](const QStringList& t) { return namesAmong(t, recorded).size() >= 5; });
    // Equal totals are ordered by name; the moment keeps five users although the tile asks for six.
    EXPECT_EQ(namesAmong(shown, recorded).join(", ").toStdString(), "heavy, a, b, c, d") << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("↓ 2K  ↑ 1K"))) << shown.join(" | ").toStdString();

}

TEST(NetworkContributorLists, LiveRowsComeFromTheStoreInItsOrder)
{
    test::MonitorRig rig;
    ZentrolNavigation navigation;
    NetworkAppsList list(5, *rig.monitor, rig.timeline.get(), navigation);

    std::vector<ProcessRow> rows;
    PidMap<Throughput> rates;
    // Eight apps with traffic, the busiest last by pid; 10 000 and 1 byte/s at the ends.
    const double totals[] = {1, 40, 90, 400, 2'500, 6'400, 100, 10'000};
    for (int32_t i = 0; i < 8; ++i) {
        rows.push_back(row(200 + i, ("app" + std::to_string(i)).c_str(), "/usr/bin/app" + std::to_string(i)));
        rates[200 + i] = Throughput{totals[i], 0};
    }
    answerWithTraffic(rig, rows, rates);
    auto lines = list.lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(names(lines), (std::vector<QString>{"app7", "app5", "app4", "app3", "app6"}));
    EXPECT_DOUBLE_EQ(lines[0].fraction, 1.0);                     // the maximum comes from the five shown
    EXPECT_DOUBLE_EQ(lines[4].fraction, 0.1);                     // 100 of 10 000: a tenth by square root
    EXPECT_TRUE(lines[0].enabled);
    EXPECT_EQ(lines[0].toolTip, QStringLiteral("app7: received 10 KB/s, sent 0 B/s"));

    NetworkAppsList all(10, *rig.monitor, rig.timeline.get(), navigation);
    ASSERT_EQ(all.lines().size(), 8u);
    EXPECT_EQ(all.lines().back().name, QStringLiteral("app0"));
    EXPECT_DOUBLE_EQ(all.lines().back().fraction, 0.02) << "a trickle still shows a sliver";

    // A reading in which nobody moves a byte.
    PidMap<Throughput> idle;
    for (const auto& r : rows) idle[r.sample.pid] = Throughput{0, 0};
    answerWithTraffic(rig, rows, idle);
    EXPECT_TRUE(list.lines().empty());
    EXPECT_EQ(list.message(), QStringLiteral("No app is using the network."));
}

TEST(NetworkContributorLists, TapsSelectTheProcessAndOnlyTheDropdownOpensTheWindow)
{
    test::MonitorRig rig;
    ZentrolNavigation navigation;
    int opened = 0;
    NetworkAppsList dropdown(5, *rig.monitor, rig.timeline.get(), navigation, {}, [&] { ++opened; });
    NetworkAppsList tile(6, *rig.monitor, rig.timeline.get(), navigation);

    // One app of two processes (a group), one plain process, one that has gone.
    const std::vector<ProcessRow> rows{row(500, "Mail", "/Applications/Mail.app/Contents/MacOS/Mail"),
                                       row(501, "Mail Helper", "/Applications/Mail.app/Contents/MacOS/Mail Helper",
                                           500),
                                       row(600, "curl", "/usr/bin/curl")};
    answerWithTraffic(rig, rows, PidMap<Throughput>{{500, {4000, 0}}, {501, {1000, 0}}, {600, {2000, 0}},
                                                    {700, {900, 0}}});
    auto lines = dropdown.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_LT(lines[0].id, 0) << "the app's processes count as one";
    EXPECT_EQ(lines[0].name, QStringLiteral("Mail"));
    EXPECT_TRUE(lines[0].enabled);
    EXPECT_EQ(lines[1].id, 600);
    EXPECT_EQ(lines[2].id, 700);
    EXPECT_FALSE(lines[2].enabled) << "a process that has gone cannot be selected";

    tile.openInProcesses(600);
    EXPECT_EQ(navigation.section(), ZentrolSection::processes);
    EXPECT_EQ(navigation.selection(), 600);
    EXPECT_TRUE(navigation.showInspector());
    EXPECT_EQ(opened, 0) << "the tile changes the section only";
    EXPECT_TRUE(tile.lines()[1].highlighted);
    EXPECT_FALSE(tile.lines()[0].highlighted);

    navigation.setShowInspector(false);
    dropdown.openInProcesses(lines[0].id);
    EXPECT_EQ(navigation.selection(), 500) << "a group selects its main process";
    EXPECT_TRUE(navigation.showInspector());
    EXPECT_EQ(opened, 1);
}

TEST(NetworkContributorLists, UnavailableReadingsOfferThePortsInstead)
{
    test::MonitorRig rig;
    ZentrolNavigation navigation;
    int opened = 0;
    NetworkTileContributors tile(*rig.monitor, rig.timeline.get(), navigation);
    NetworkDropdownContributors dropdown(*rig.monitor, rig.timeline.get(), navigation, [&] { ++opened; });
    InspectorNetworkTraffic inspector(600, *rig.monitor);

    answerWithTraffic(rig, {row(600, "curl", "/usr/bin/curl")}, PidMap<Throughput>{{601, {10, 0}}});
    ASSERT_TRUE(inspector.texts());
    EXPECT_EQ(inspector.texts()->first, QStringLiteral("↓ 0 B/s")) << "a pid without rates reads zero";
    EXPECT_EQ(tile.findChildren<NetworkAppsList*>().size(), 1);

    answerWithTraffic(rig, {row(600, "curl", "/usr/bin/curl")}, std::nullopt);
    EXPECT_FALSE(inspector.texts());
    EXPECT_TRUE(tile.findChildren<NetworkAppsList*>().empty());
    const auto buttonNamed = [](QWidget& w, const QString& text) -> QAbstractButton* {
        for (auto* b : w.findChildren<QAbstractButton*>())
            if (b->text() == text) return b;
        return nullptr;
    };
    auto* ports = buttonNamed(tile, QStringLiteral("Open Ports"));
    auto* network = buttonNamed(tile, QStringLiteral("Open Network"));
    ASSERT_TRUE(ports && network);
    ports->click();
    EXPECT_EQ(navigation.section(), ZentrolSection::ports);
    network->click();
    EXPECT_EQ(navigation.section(), ZentrolSection::network);
    EXPECT_EQ(opened, 0);
    // A replay builds the tile again: the buttons of the row before go with it.
    rig.timeline->setReplayDate(rig.clock.now().addingTimeInterval(-60));
    EXPECT_FALSE(buttonNamed(tile, QStringLiteral("Open Ports")));
    EXPECT_FALSE(buttonNamed(tile, QStringLiteral("Open Network")));
    rig.timeline->goLive();

    auto* listening = buttonNamed(dropdown, QStringLiteral("Show Listening Ports"));
    ASSERT_TRUE(listening);
    listening->click();
    EXPECT_EQ(navigation.section(), ZentrolSection::ports);
    EXPECT_EQ(opened, 1);
}

// A card-coloured backdrop that follows the look, as the tile and popover draw.
class Backdrop final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), NetworkStyle::surface(this));
    }
};

// The tile's list, the dropdown's and the inspector's section on a card
// background: live, unavailable and replayed, light and dark, 1x and 2x.
TEST(NetworkContributorListsGallery, TileDropdownAndInspectorInEveryLook)
{
    test::MonitorRig rig;
    ZentrolNavigation navigation;
    const std::vector<ProcessRow> rows{row(3100, "firefox-esr", "/usr/lib/firefox-esr/firefox-esr"),
                                       row(3101, "code", "/usr/share/code/code"),
                                       row(3102, "apt-get", "/usr/bin/apt-get"),
                                       row(3103, "pipewire", "/usr/bin/pipewire"),
                                       row(3104, "ssh", "/usr/bin/ssh"),
                                       row(3105, "a-process-with-a-rather-long-name-indeed", "/usr/bin/long")};
    const PidMap<Throughput> live{{3100, {2.4e6, 180'000}}, {3101, {310'000, 42'000}}, {3102, {1.1e6, 3'000}},
                                  {3103, {800, 2'400}},     {3104, {9'000, 12'000}},  {3105, {120, 40}}};
    navigation.setSelection(3101);
    TimelineMoment recorded;
    recorded.date = rig.clock.now();
    TimelineOffenderSnapshot offenders;
    offenders.date = recorded.date;
    offenders.offenders = {TimelineOffender("firefox-esr", 30, 0, 0, 0, 1.8e6, 90'000),
                           TimelineOffender("apt-get", 5, 0, 0, 0, 900'000, 2'000),
                           TimelineOffender("ssh", 1, 0, 0, 0, 4'000, 9'000)};
    recorded.offenders = offenders;
    const struct {
        const char* name;
        bool dark;
        qreal ratio;
    } looks[] = {{"light-1x", false, 1}, {"dark-1x", true, 1}, {"light-2x", false, 2}, {"dark-2x", true, 2}};
    const auto shoot = [&](const char* state, const std::function<void(QWidget*)>& expect) {
        for (const auto& look : looks) {
            Backdrop card;
            card.setFixedWidth(340);
            auto* column = new QVBoxLayout(&card);
            column->setContentsMargins(14, 14, 14, 14);
            column->setSpacing(18);
            column->addWidget(new NetworkTileContributors(*rig.monitor, rig.timeline.get(), navigation,
                                                          [&] { return std::optional(recorded); }));
            column->addWidget(new NetworkDropdownContributors(*rig.monitor, rig.timeline.get(), navigation, [] {},
                                                              [&] { return std::optional(recorded); }));
            column->addWidget(new InspectorNetworkTraffic(3100, *rig.monitor));
            column->addStretch(1);
            test::setEnvironment(&card, look.dark);
            card.adjustSize();
            test::saveSnapshot(test::render(&card, look.ratio),
                               QStringLiteral("network-contributors-%1-%2.png").arg(state, look.name));
            expect(&card);
        }
    };
    shoot("measuring", [](QWidget* card) {
        test::expectPainted(card, {"Apps behind this number", "Measuring…"}, {"firefox-esr"});
    });
    answerWithTraffic(rig, rows, live);
    shoot("live", [](QWidget* card) {
        test::expectPainted(card, {"firefox-esr", "↓ 2.3M  ↑ 176K", "a-process-with-a-rather-long-name-indeed",
                                   "↓ 2.3 MB/s", "↑ 176 KB/s"},
                            {"Measuring…"});
    });
    rig.timeline->setReplayDate(rig.clock.now());
    shoot("replay", [](QWidget* card) {
        test::expectPainted(card, {"Network users then", "firefox-esr", "↓ 1.7M  ↑ 88K", "apt-get", "ssh"}, {"code", "pipewire"});
    });
    rig.timeline->setReplayDate(std::nullopt);
    answerWithTraffic(rig, rows, std::nullopt);
    shoot("unavailable", [](QWidget* card) {
        test::expectPainted(card, {"Who is listening", "Show Listening Ports"}, {"firefox-esr"});
    });
}

}  // namespace
}  // namespace zentrol

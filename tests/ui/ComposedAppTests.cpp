// The whole application object in this process, sampling this machine, driven
// as its user drives it: keys in the main window, links handed over the
// single-instance channel, the global palette shortcut, a click on an alert's
// notification (from a stand-in notification service on a private bus). Each
// test has a home of its own (ZENTROL_HOME). Set ZENTROL_UI_SNAPSHOT_DIR to
// keep the images of the Kind column, the floating palette and the
// inspector's Network section.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileDialog>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDateTime>
#include <QTest>
#include <QTimer>
#include <QLocale>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "platform/linux/ProcFiles.h"
#include "core/system/ZentrolFormat.h"
#include "Zentrol/Alerts/AlertNotifier.h"
#include "Zentrol/Alerts/AlertsUI.h"
#include "Zentrol/Alerts/OptimizeService.h"
#include "Zentrol/App/AppInstance.h"
#include "Zentrol/App/ZentrolApp.h"
#include "Zentrol/App/ZentrolAppDelegate.h"
#include "Zentrol/App/ZentrolOnboarding.h"
#include "Zentrol/DevServices/DevModels.h"
#include "Zentrol/DevServices/PortsView.h"
#include "Zentrol/Inspector/InspectorActions.h"
#include "Zentrol/Inspector/InspectorKit.h"
#include "Zentrol/Inspector/InspectorView.h"
#include "Zentrol/Inspector/ProcessDetailView.h"
#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/Live/GlobalShortcuts.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/TimelineModel.h"
#include "Zentrol/Live/TimelineRecorder.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/MainWindow/CommandPaletteView.h"
#include "Zentrol/MainWindow/MainToolbar.h"
#include "Zentrol/MainWindow/MainWindow.h"
#include "Zentrol/MenuBar/MenuBarController.h"
#include "Zentrol/Network/NetworkContributorLists.h"
#include "Zentrol/Overview/OverviewTile.h"
#include "Zentrol/Overview/OverviewView.h"
#include "Zentrol/Overview/UsingTheMostPanel.h"
#include "Zentrol/Overview/OverviewStyle.h"
#include "Zentrol/Settings/SettingsPanes.h"
#include "Zentrol/Settings/SettingsWindow.h"
#include "Zentrol/ProcessList/FilterFactsProvider.h"
#include "Zentrol/ProcessList/FloatingPalette.h"
#include "Zentrol/ProcessList/ExitedBanner.h"
#include "Zentrol/ProcessList/ProcessColumnStore.h"
#include "Zentrol/ProcessList/ProcessKindProvider.h"
#include "Zentrol/ProcessList/ProcessListHeader.h"
#include "Zentrol/ProcessList/ProcessListState.h"
#include "Zentrol/ProcessList/ProcessListView.h"
#include "Zentrol/ProcessList/ProcessRowPainter.h"
#include "Zentrol/ProcessList/ProcessSearchSupport.h"
#include "Zentrol/ProcessList/ProcessesSection.h"
#include "Zentrol/ProcessList/ReplayProcessList.h"
#include "Zentrol/Timeline/TimelineScrubber.h"
#include "Zentrol/Views/SignalConfirmation.h"
#include "core/alerts/AlertFiring.h"
#include "core/common/SettingsKeys.h"
#include "core/common/ZentrolPaths.h"
#include "core/history/TimelineStore.h"
#include "core/system/DisplayUnits.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraThemeStore.h"
#include "platform/linux/LinuxProcessReader.h"
#include "platform/linux/LinuxToolRunner.h"
#include "platform/linux/ListeningSocketReader.h"
#include "platform/linux/PlistSettingsStore.h"
#include "platform/linux/ProcessFactsReader.h"
#include "platform/linux/ProcStat.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Found.h"
#include "tests/support/MemoryTarget.h"
#include "tests/support/ReachableCopies.h"
#include "tests/support/SleeperWithParent.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TracerHold.h"
#include "tests/ui/LaunchedApp.h"
#include "tests/ui/PrivateBus.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

class ComposedApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        (void)HalvoraThemeStore::shared();
        // A user who has seen the welcome: it would take the keyboard first.
        storeBeforeLaunch([](PlistSettingsStore& settings) { (void)settings.setBool(OnboardingWindowHost::defaultsKey, true); });
    }
    void TearDown() override
    {
        OnboardingWindowHost::shared().finish();
        DisplayUnits::setCurrent(units);
    }

    // Settings the app finds at launch, as a user's earlier use left them.
    static void storeBeforeLaunch(const std::function<void(PlistSettingsStore&)>& write)
    {
        PlistSettingsStore settings(ZentrolPaths::settingsFile());
        write(settings);
    }

    test::ScopedZentrolHome home;
    DisplayUnits units = DisplayUnits::current();
};

// Renders an app's window in the app's own light and dark appearance, at 1x
// and 2x, as "<name>-<look>.png"; the appearance follows the desktop again after.
void renderInAppearances(QWidget* widget, const std::string& name)
{
    test::renderLooks(widget, name, {.settleFirst = true, .inAppAppearance = true});
}

MainWindow* mainWindow(const ZentrolApp& app)
{
    return qobject_cast<MainWindow*>(app.windows().window(AppWindows::mainID));
}

bool composedAppShown(const ZentrolApp& app)
{
    const QWidget* w = app.windows().window(AppWindows::mainID);
    return w && w->isVisible();
}

// The main window, made the active one (at `size`, when one is given).
MainWindow* activeMainWindow(const ZentrolApp& app, std::optional<QSize> size = std::nullopt)
{
    MainWindow* window = mainWindow(app);
    if (!window) return nullptr;
    if (size) window->resize(*size);
    test::activate(window);
    return window;
}

ProcessesSection* processesSection(const ZentrolApp& app)
{
    MainWindow* window = mainWindow(app);
    return window ? qobject_cast<ProcessesSection*>(window->sectionView()) : nullptr;
}

// The main window on the Processes section, in front, as a user brings it up.
ProcessListView* showProcesses(ZentrolApp& app)
{
    app.navigation().setSection(ZentrolSection::processes);
    MainWindow* window = mainWindow(app);
    if (!window) return nullptr;
    test::activate(window);
    ProcessesSection* section = processesSection(app);
    return section ? &section->list() : nullptr;
}

bool listShows(const ZentrolApp& app, int32_t pid)
{
    const ProcessesSection* section = processesSection(app);
    if (!section) return false;
    const auto& nodes = section->list().nodes();
    return std::any_of(nodes.begin(), nodes.end(), [pid](const ProcessNode& n) { return n.id() == pid; });
}

// Scrolls the list until the middle of what `place` gives (a line or an
// ended row, found afresh as rows come and go) is in view: that point, or
// none when it is gone or never comes into view.
std::optional<QPoint> scrolledIntoView(ProcessListView& list, const std::function<std::optional<QRectF>()>& place)
{
    for (int tries = 0; tries < 10; ++tries) {
        const auto rect = place();
        if (!rect) return std::nullopt;
        const QPoint at = rect->center().toPoint();
        if (list.viewport()->rect().contains(at)) return at;
        list.verticalScrollBar()->setValue(list.verticalScrollBar()->value() + at.y() - list.viewport()->height() / 2);
        QCoreApplication::processEvents();
    }
    return std::nullopt;
}

// Opens the process that ran as `pid` from `started` as the user does: waits
// for its row under "Ended recently" (by its start too: on a busy machine
// its pid may soon name another process), scrolls down to the group and
// opens it, then, newest first so whatever else ended since lies above it,
// scrolls until its row is in view and double-clicks it.
void doubleClickEndedRow(ProcessListView& list, pid_t pid, const Date& started)
{
    const auto listedAt = [&]() -> std::optional<int> {
        const auto ended = list.listedEnded();
        for (size_t i = 0; i < ended.size(); ++i)
            if (ended[i]->pid == pid && ended[i]->startTime == started) return static_cast<int>(i);
        return std::nullopt;
    };
    ASSERT_TRUE(test::waitUntil([&] { return listedAt().has_value(); }, 30000));
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    if (!list.endedExpanded()) {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.endedHeaderRect().center().toPoint());
        ASSERT_TRUE(list.endedExpanded());
    }
    const auto row = scrolledIntoView(list, [&]() -> std::optional<QRectF> {
        if (const auto index = listedAt()) return list.endedRowRect(*index);
        return std::nullopt;
    });
    ASSERT_TRUE(row) << "its row can be scrolled into view";
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, *row);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, *row);
}

// The pids of the Parents the inspector's process detail shows, nearest first.
std::vector<int32_t> shownParents(const InspectorView& inspector)
{
    std::vector<int32_t> pids;
    if (const ProcessDetailView* detail = inspector.processDetail())
        for (const auto& link : detail->ancestorLinks()) pids.push_back(link.pid);
    return pids;
}

// Waits for the monitor to list the newcomer under `pid` (a test::ProcessUnderPid,
// which runs tail), then lets the views take the tick in.
bool newcomerListed(const ZentrolApp& app, pid_t pid)
{
    const bool listed = test::waitUntil([&] {
        const ProcessRow* row = app.monitor().row(pid);
        return row && row->sample.name == "tail";
    }, 30000);
    QCoreApplication::processEvents();
    return listed;
}

// Refresh Now, `count` times, each applied before the next; false when one
// never came back.
bool refreshNow(ZentrolApp& app, int count = 1)
{
    for (int i = 0; i < count; ++i) {
        bool done = false;
        app.monitor().tick(true, [&] { done = true; });
        if (!test::waitUntil([&] { return done; }, 30000)) return false;
    }
    return true;
}

// The inspector opened on the process the list shows under `pid` (by its
// start too), as a click on its line opens it.
InspectorView* inspectListed(ZentrolApp& app, pid_t pid)
{
    app.navigation().setSelection(pid, app.monitor().startTime(pid));
    app.navigation().setShowInspector(true);
    MainWindow* window = mainWindow(app);
    return window ? qobject_cast<InspectorView*>(window->inspector()) : nullptr;
}

CommandPaletteView* floatingPaletteView()
{
    QWidget* panel = FloatingPalette::shared().panel();
    return panel ? panel->findChild<CommandPaletteView*>() : nullptr;
}

// --- The in-window palette and the search field ---------------------------------

TEST_F(ComposedApp, CtrlKOpensThePaletteWhoseFilterWordsFindWhatTheSearchFieldFinds)
{
    test::LaunchedApp launched;
    ASSERT_TRUE(launched.launch());
    ZentrolApp& app = *launched.app;
    MainWindow* window = activeMainWindow(app);
    ASSERT_TRUE(window);
    // This test program is no Debian package: its code is unsigned.
    ASSERT_TRUE(test::waitUntil([&] { return app.monitor().row(::getpid()) != nullptr; }));
    const auto offeredPIDs = [](const CommandPaletteView& palette) {
        std::set<int32_t> pids;
        for (const PaletteResult& result : palette.results())
            if (const auto* p = std::get_if<PaletteAction::Process>(&result.action.value)) pids.insert(p->pid);
        return pids;
    };

    // Straight into the palette, the search field empty: the palette's own
    // words get their facts gathered, and only while it shows them.
    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(app.navigation().showPalette());
    ASSERT_TRUE(window->palette());
    QTest::keyClicks(window->palette()->field(), "is:unsigned");
    EXPECT_TRUE(FilterFactsProvider::shared().isRunning());
    ASSERT_TRUE(test::waitUntil([&] { return offeredPIDs(*window->palette()).contains(::getpid()); }))
        << "not “No match”";
    QTest::keyClick(window->palette()->field(), Qt::Key_Escape);
    ASSERT_FALSE(app.navigation().showPalette());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(FilterFactsProvider::shared().isRunning()) << "nothing asks for the facts any more";

    // The filter words come as the user types, not when the field merely
    // takes the focus: neither on a click into it nor when the window comes
    // back with the focus still in it, where they would cover the columns.
    QLineEdit* search = window->toolbar()->searchField();
    ASSERT_TRUE(window->searchSupport());
    search->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(window->searchSupport()->isOffering()) << "not on a click into the field";
    window->close();
    QCoreApplication::processEvents();
    app.windows().openWindow(AppWindows::mainID);
    test::activate(window);
    ASSERT_TRUE(search->hasFocus());
    EXPECT_FALSE(window->searchSupport()->isOffering()) << "not when the window comes back";
    QTest::keyClick(search, Qt::Key_Down);
    EXPECT_TRUE(window->searchSupport()->isOffering()) << "the Down key asks for them";
    QTest::keyClick(window->searchSupport()->completer().popup(), Qt::Key_Escape);
    EXPECT_FALSE(window->searchSupport()->isOffering());
    QTest::keyClicks(search, "cpu>1");
    EXPECT_FALSE(window->searchSupport()->isOffering()) << "not while a word is typed";
    QTest::keyClick(search, Qt::Key_Space);
    EXPECT_TRUE(window->searchSupport()->isOffering()) << "a space after a word offers the next";
    renderInAppearances(window->searchSupport()->completer().popup(), "search-suggestions");
    search->clear();
    search->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(search, "is:unsigned");
    EXPECT_FALSE(window->searchSupport()->isOffering()) << "not while a word is typed";
    ASSERT_TRUE(test::waitUntil([&] { return listShows(app, ::getpid()); }))
        << "the search field gathers the unsigned programs and finds this one";

    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(app.navigation().showPalette());
    CommandPaletteView* palette = window->palette();
    ASSERT_TRUE(palette);
    QTest::keyClicks(palette->field(), "is:unsigned");
    // Both from the same rows, at one moment.
    palette->reload();
    const std::vector<ProcessNode> listed = window->listState().visibleNodes(window->listState().makeFilter());
    std::set<int32_t> listedPIDs;
    for (const ProcessNode& node : listed) listedPIDs.insert(node.id());
    const std::set<int32_t> offered = offeredPIDs(*palette);
    ASSERT_FALSE(offered.empty()) << "not “No match”";
    EXPECT_EQ(offered.size(), std::min<size_t>(listedPIDs.size(), CommandPaletteView::resultLimit));
    for (int32_t pid : offered) EXPECT_TRUE(listedPIDs.contains(pid)) << pid;
}

// --- The replayed Overview -------------------------------------------------------

// A past moment's network tile, on a page taller than the window (the
// history's charts above it), as a user replays it: under "Network users
// then" the users recorded then, or the sentence that none were, never an
// empty card.
TEST_F(ComposedApp, TheReplayedNetworkDetailSaysWhoUsedTheNetworkThenOnAScrollingPage)
{
    test::LaunchedApp launched;
    ASSERT_TRUE(launched.launch());
    ZentrolApp& app = *launched.app;
    MainWindow* window = activeMainWindow(app, QSize(1000, 460));
    ASSERT_TRUE(window);
    ASSERT_TRUE(test::waitUntil([&] { return app.monitor().row(::getpid()) != nullptr; }));

    // Half an hour of history, a minute apart, and who used the network ten minutes ago.
    const Date now = app.monitor().clock().now();
    TimelineModel& timeline = app.timeline();
    for (int i = 30; i >= 1; --i)
        timeline.recorder()->record(TimelineSample(now + -60.0 * i, 60, 0.3f, std::nullopt, 0.5f, 1, 0, std::nullopt,
                                                   400'000, 20'000, 0, 0, std::nullopt));
    timeline.recorder()->record(TimelineOffenderSnapshot{
        now + -600.0, 60,
        {TimelineOffender("curl", 5, 1 << 20, 0, 0, 40'000, 2'000), TimelineOffender("rsync", 2, 1 << 20, 0, 0, 0, 9'000),
         TimelineOffender("builder", 90, 1 << 28, 0, 0, 0, 0)}});
    bool written = false;
    QObject context;
    timeline.historyRecorder()->query([](TimelineStore&) { return 0; }, &context, [&](int) { written = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return written; }, 10000));
    timeline.reload();
    ASSERT_TRUE(test::waitUntil([&] { return timeline.series().size() >= 30; }));

    struct Case {
        const char* name;
        double secondsAgo;
        std::vector<std::string> rows;
        const char* message;
    };
    const Case cases[] = {
        {"users recorded then", 600, {"curl", "rsync"}, nullptr},
        {"nobody recorded then", 1500, {}, "No network use was recorded near this moment."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        timeline.setReplayDate(now + -c.secondsAgo);
        app.navigation().setSection(ZentrolSection::overview);
        app.navigation().setFocusedTile(TileKind::network);
        // The page may build its lists anew while it is waited on: the one shown is looked up each time.
        const auto shownList = [&]() -> NetworkAppsList* {
            NetworkAppsList* list = nullptr;
            for (NetworkAppsList* shown : window->findChildren<NetworkAppsList*>())
                if (shown->isVisible()) list = shown;
            return list;
        };
        // Each row, or the sentence, takes its height on the page once the
        // page's layouts have passed the new lines' height up and back down.
        const int linesHeight = c.rows.empty() ? 20 : static_cast<int>(c.rows.size()) * 28;
        NetworkAppsList* list = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            list = shownList();
            return list && timeline.replayMoment() && list->lines().size() == c.rows.size() &&
                   list->height() >= linesHeight;
        })) << (list ? list->lines().size() : 0) << " lines, " << (list ? list->height() : 0) << " high";
        std::vector<std::string> names;
        for (const auto& line : list->lines()) names.push_back(line.name.toStdString());
        EXPECT_EQ(names, c.rows);
        EXPECT_EQ(list->message().value_or(QString()).toStdString(), c.message ? c.message : "");
        // It can be scrolled to and seen whole, on a page that scrolls.
        list = static_cast<NetworkAppsList*>(test::scrolledIntoView(shownList));
        ASSERT_TRUE(list) << "the list is never seen whole";
        QScrollArea* area = nullptr;
        for (QWidget* w = list->parentWidget(); w && !area; w = w->parentWidget()) area = qobject_cast<QScrollArea*>(w);
        ASSERT_TRUE(area);
        EXPECT_GT(area->widget()->height(), area->viewport()->height()) << "the page scrolls";
        QTest::qWait(400);  // the page has faded in
        renderInAppearances(window, std::string("overview-network-replayed-") + (c.rows.empty() ? "nobody" : "users"));
        app.navigation().setFocusedTile(std::nullopt);
    }
    timeline.goLive();
}

// --- Processes while a moment replays ----------------------------------------------

TEST_F(ComposedApp, AClickOnTheTimelineStripShowsTheAppsRecordedThenInTheProcessesCards)
{
    // Fifty minutes of history in the file the app finds at launch, a minute
    // apart, each minute with the same three heavy apps.
    const Date now = SystemClock::shared().now();
    {
        TimelineStore store(TimelineModel::policy(TimelineRetention::week), ZentrolPaths::timelineFile());
        for (int i = 50; i >= 1; --i) {
            const Date at = now + -60.0 * i;
            store.append(TimelineSample(at, 60, 0.6f, std::nullopt, 0.5f, 1, 0, std::nullopt, 400'000, 20'000, 0, 0,
                                        std::nullopt));
            store.append(TimelineOffenderSnapshot{at, 60,
                                                  {TimelineOffender("builder", 180, 3ull << 30, 0, 0),
                                                   TimelineOffender("indexer", 40, 1ull << 28, 9'000'000, 0),
                                                   TimelineOffender("rsync", 12, 1ull << 26, 0, 2'000'000)}});
        }
    }
    test::LaunchedApp launched;
    ASSERT_TRUE(launched.launch());
    ZentrolApp& app = *launched.app;
    MainWindow* window = mainWindow(app);
    ASSERT_TRUE(window);
    window->resize(1100, 760);
    ASSERT_TRUE(showProcesses(app));
    ProcessesSection* section = processesSection(app);
    ASSERT_TRUE(section);
    ASSERT_TRUE(section->searchText().empty());
    TimelineModel& timeline = app.timeline();
    ASSERT_TRUE(test::waitUntil([&] { return timeline.series().size() >= 40; }, 20000));

    // The middle of the hour's strip is half an hour ago.
    auto* track = window->findChild<ScrubTrack*>();
    ASSERT_TRUE(track && track->isVisible());
    QTest::mouseClick(track, Qt::LeftButton, {}, QPoint(track->width() / 2, track->height() / 2));
    ASSERT_TRUE(timeline.isReplaying());
    ReplayProcessList& replay = section->replay();
    ASSERT_TRUE(test::waitUntil([&] { return timeline.replayMoment() && replay.isVisible(); }, 10000));
    QCoreApplication::processEvents();
    // What the window shows, not only what the cards would paint.
    EXPECT_TRUE(test::showsItsState(&replay)) << "the cards were not painted again when the moment arrived";

    struct Card {
        TimelineMetric metric;
        std::vector<QString> lines;
    };
    const auto text = [](const std::vector<QString>& lines) {
        QStringList list(lines.begin(), lines.end());
        return list.join(" | ").toStdString();
    };
    const Card cards[] = {
        {TimelineMetric::cpu, {"builder", "indexer", "rsync"}},
        {TimelineMetric::memory, {"builder", "indexer", "rsync"}},
        {TimelineMetric::disk, {"indexer", "rsync"}},
    };
    for (const Card& card : cards) {
        SCOPED_TRACE(rawValue(card.metric));
        EXPECT_EQ(text(replay.cardLines(card.metric)), text(card.lines));
    }
    renderInAppearances(window, "processes-replayed");

    // A moment the history does not hold: each card says so, on screen
    // too, where the cards of the moment before showed until it arrived.
    timeline.setReplayDate(now + -3.0 * 3600);
    replay.repaint();
    ASSERT_TRUE(test::waitUntil([&] { return timeline.replayMoment() && !timeline.replayMoment()->offenders; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::showsItsState(&replay)) << "the cards were not painted again when the moment arrived";
    for (const Card& card : cards) {
        SCOPED_TRACE(rawValue(card.metric));
        EXPECT_EQ(text(replay.cardLines(card.metric)), ReplayProcessList::emptyText);
    }
    renderInAppearances(window, "processes-replayed-nothing");
    timeline.goLive();
}

// --- The File menu --------------------------------------------------------------

TEST_F(ComposedApp, TheFileMenuExportsASnapshotImageBetweenTheTwoCSVExports)
{
    test::LaunchedApp launched;
    ASSERT_TRUE(launched.launch());
    ZentrolApp& app = *launched.app;
    MainWindow* window = mainWindow(app);
    ASSERT_TRUE(window);
    QMenu* file = nullptr;
    for (QAction* menu : window->menuBar()->actions())
        if (menu->text() == "&File") file = menu->menu();
    ASSERT_TRUE(file);
    QStringList items;
    QAction* snapshot = nullptr;
    for (QAction* action : file->actions()) {
        if (action->isSeparator()) continue;
        items << action->text();
        if (action->text() == "Export Snapshot Image…") snapshot = action;
    }
    const qsizetype at = items.indexOf("Export Snapshot Image…");
    ASSERT_GT(at, 0) << items.join(" | ").toStdString();
    EXPECT_EQ(items.value(at - 1), "Export as CSV…");
    EXPECT_EQ(items.value(at + 1), "Export History as CSV…");

    // From the first sample on it saves the card as a PNG where the user says.
    ASSERT_TRUE(test::waitUntil([&] { return snapshot->isEnabled(); }));
    snapshot->trigger();
    auto* dialog = window->findChild<QFileDialog*>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "Save Image");
    const QString path = QString::fromStdString(home.path() + "/card.png");
    emit dialog->fileSelected(path);
    dialog->close();
    const QImage card(path);
    EXPECT_EQ(card.size(), QSize(2400, 1260));
}

// --- The floating palette -------------------------------------------------------

TEST_F(ComposedApp, APaletteLinkAndTheGlobalShortcutOpenTheFloatingPalette)
{
    AppInstance instance;
    ASSERT_TRUE(instance.listen());
    ZentrolApp app({{}, {}, true});  // started at login: no window
    app.launch(instance);
    ASSERT_FALSE(composedAppShown(app));

    instance.handle(QJsonObject{{"open", QJsonArray{"zentrol://palette?q=python"}}}, [](QJsonObject) {});
    ASSERT_TRUE(test::waitUntil([] { return FloatingPalette::shared().isOpen(); }));
    CommandPaletteView* palette = floatingPaletteView();
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->query(), "python");
    EXPECT_FALSE(composedAppShown(app)) << "a palette link opens no window";
    EXPECT_TRUE(app.monitor().visibleSurfaces().contains(FloatingPalette::surfaceName));
    // Nothing here blends windows: the card fills the panel, cut to its corners, and no clear margin shows black.
    QWidget* panel = FloatingPalette::shared().panel();
    EXPECT_FALSE(FloatingPalette::shared().panelIsSeeThrough());
    const QRect card = palette->geometry();
    EXPECT_EQ(card.topLeft(), QPoint(0, 0)) << "no margin";
    EXPECT_FALSE(panel->mask().contains(QPoint(1, 1))) << "outside the rounded corner";
    EXPECT_TRUE(panel->mask().contains(card.center()));
    EXPECT_FALSE(panel->mask().contains(QPoint(card.center().x(), card.bottom() + 2))) << "below the card";
    renderInAppearances(panel, "floating-palette-python");

    // The recorded shortcut closes it, and opens a fresh one with no query.
    ASSERT_TRUE(GlobalShortcuts::shared().fire(GlobalShortcuts::palette));
    EXPECT_FALSE(FloatingPalette::shared().isOpen());
    ASSERT_TRUE(GlobalShortcuts::shared().fire(GlobalShortcuts::palette));
    ASSERT_TRUE(FloatingPalette::shared().isOpen());
    palette = floatingPaletteView();
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->query(), "");
    renderInAppearances(FloatingPalette::shared().panel(), "floating-palette");

    // Choosing a destination there brings the main window up on it.
    ASSERT_FALSE(palette->results().empty());
    palette->setQuery("go to timeline");
    QTest::keyClick(palette->field(), Qt::Key_Return);
    EXPECT_FALSE(FloatingPalette::shared().isOpen());
    EXPECT_EQ(app.navigation().section(), ZentrolSection::timeline);
    EXPECT_TRUE(composedAppShown(app));
}

// Typing into the floating palette a key at a time, as a user does, over
// several openings: after each key the panel is the card's height, the query
// field stays on its row beside the icon, above the hairline, and the results
// follow right below it. On an X display (tests/ui/floating-palette.sh) the
// keys come from the X server (xdotool) and the panel's size is the server's.
TEST_F(ComposedApp, TheFloatingPaletteKeepsItsLayoutAtEveryKeyInEveryOpening)
{
    const bool onX = QGuiApplication::platformName() == QLatin1String("xcb");
    if (onX && (!test::onPath("xdotool") || !test::onPath("xwininfo"))) GTEST_SKIP() << "needs xdotool and xwininfo";
    AppInstance instance;
    ASSERT_TRUE(instance.listen());
    ZentrolApp app({{}, {}, true});  // started at login: no window
    app.launch(instance);
    ASSERT_TRUE(test::waitUntil([&] { return app.monitor().row(::getpid()) != nullptr; }));

    // The panel's height as the X server has it, or as Qt has it offscreen.
    const auto shownHeight = [&](QWidget* panel) {
        if (!onX) return panel->height();
        QProcess info;
        info.start("xwininfo", {"-id", QString::number(panel->winId())});
        info.waitForFinished(5000);
        const QString text = QString::fromLocal8Bit(info.readAllStandardOutput());
        const qsizetype at = text.indexOf("Height:");
        return at < 0 ? -1 : text.mid(at + 7).section('\n', 0, 0).trimmed().toInt();
    };
    const auto press = [&](CommandPaletteView* palette, const QString& key) {
        if (onX) QProcess::execute("xdotool", {"key", "--clearmodifiers", key});
        else if (key == "Escape") QTest::keyClick(palette->field(), Qt::Key_Escape);
        else QTest::keyClicks(palette->field(), key);
    };
    const QString word = "port";
    for (int opening = 1; opening <= 8; ++opening) {
        SCOPED_TRACE("opening " + std::to_string(opening));
        ASSERT_TRUE(GlobalShortcuts::shared().fire(GlobalShortcuts::palette));
        ASSERT_TRUE(FloatingPalette::shared().isOpen());
        QWidget* panel = FloatingPalette::shared().panel();
        CommandPaletteView* palette = floatingPaletteView();
        ASSERT_TRUE(panel && palette);
        ASSERT_TRUE(test::waitUntil([&] { return palette->field()->hasFocus() && panel->isActiveWindow(); }));
        QTest::qWait(50);
        const QPoint cardAt = palette->pos();
        const int fieldTop = palette->field()->mapTo(palette, QPoint()).y();
        const int firstRowTop = palette->rowRect(0).top();
        const int top = panel->y();
        const int margins = panel->layout()->contentsMargins().top() + panel->layout()->contentsMargins().bottom();
        for (qsizetype typed = 1; typed <= word.size(); ++typed) {
            const QString prefix = word.left(typed);
            SCOPED_TRACE("after \"" + prefix.toStdString() + "\"");
            press(palette, word.mid(typed - 1, 1));
            ASSERT_TRUE(test::waitUntil([&] { return palette->query() == prefix; })) << palette->query().toStdString();
            // What a late layout pass or the server's reply would change has
            // come in (a tick may change the results meanwhile: the sizes
            // are read together).
            QTest::qWait(150);
            const auto settled = [&] {
                const int card = palette->sizeHint().height();
                return palette->height() == card &&
                       shownHeight(panel) == std::max(card + margins, FloatingPalette::panelMinimumHeight);
            };
            EXPECT_TRUE(test::waitUntil(settled, 3000))
                << "card " << palette->height() << " high for its " << palette->sizeHint().height() << ", panel "
                << shownHeight(panel);
            EXPECT_EQ(palette->pos(), cardAt);
            EXPECT_EQ(palette->field()->mapTo(palette, QPoint()).y(), fieldTop) << "the field stays on its row";
            EXPECT_EQ(palette->rowRect(0).top(), firstRowTop) << "the results start below the hairline";
            EXPECT_EQ(panel->y(), top) << "the top edge stays where it was placed";
        }
        if (opening == 1) renderInAppearances(panel, "floating-palette-port");
        press(palette, "Escape");
        ASSERT_TRUE(test::waitUntil([] { return !FloatingPalette::shared().isOpen(); }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// --- A notification click -------------------------------------------------------

TEST_F(ComposedApp, ClickingACPUAlertOpensTheMainWindowOnTheProcessWithItsInspector)
{
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    test::NotificationDesktop desktop(QStringLiteral("composed-notification-server"));
    ASSERT_TRUE(desktop.serving);
    const test::NotificationServiceStandIn& server = desktop.server;

    test::ChildProcess busy({"sh", "-c", "exec yes > /dev/null"});
    ASSERT_TRUE(busy.started());
    AppInstance instance;
    ASSERT_TRUE(instance.listen());
    ZentrolApp::Options options{{}, {}, true};  // started at login: no window
    options.notificationBus = desktop.bus.address().toStdString();
    {
        ZentrolApp app(options);
        app.notifier().setAuthorization(AlertNotifier::Authorization::authorized);
        app.launch(instance);
        ASSERT_FALSE(composedAppShown(app));

        // The CPU alert the rule engine fires for the busy program, posted to
        // the desktop's notification service. (Which firings of a tick are
        // shown, at most three, is the engine's own test: on a busy machine
        // others would take those places.)
        AlertFiring firing;
        firing.kind = AlertKind::cpu;
        firing.pid = busy.pid();
        firing.name = "yes";
        firing.app = "yes";
        firing.value = 98;
        firing.sustainedSeconds = 120;
        app.notifier().post(firing);
        const auto posted = [&]() -> std::optional<uint> {
            for (const auto& s : server.sent)
                if (s.summary == "High CPU: yes") return s.id;
            return std::nullopt;
        };
        ASSERT_TRUE(test::waitUntil([&] { return posted().has_value(); }));
        EXPECT_FALSE(composedAppShown(app));

        // The user clicks it.
        QDBusMessage click = QDBusMessage::createSignal("/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                                        "ActionInvoked");
        click << *posted() << QStringLiteral("default");
        ASSERT_TRUE(desktop.serverBus.send(click));
        ASSERT_TRUE(test::waitUntil([&] { return composedAppShown(app); }));
        EXPECT_EQ(app.navigation().section(), ZentrolSection::processes);
        EXPECT_EQ(app.navigation().selection(), busy.pid());
        EXPECT_TRUE(app.navigation().showInspector());
        MainWindow* window = mainWindow(app);
        ASSERT_TRUE(window && window->inspectorShown());
        auto* inspector = qobject_cast<InspectorView*>(window->inspector());
        ASSERT_TRUE(inspector);
        ASSERT_TRUE(test::waitUntil([&] { return inspector->processDetail() != nullptr; }));
        EXPECT_EQ(inspector->processDetail()->row().sample.pid, busy.pid());
    }
}

// --- The Kind column ------------------------------------------------------------

TEST_F(ComposedApp, TheKindColumnShowsEachProcessArchitectureAndSortsByIt)
{
    // A program whose file now holds a universal binary for Intel and Apple
    // silicon (put in its place once it runs): a second kind among this
    // machine's processes, so the column's order can be seen.
    test::TempDir folder;
    const std::string program = folder.file("sleep");
    std::filesystem::copy_file("/bin/sleep", program);
    ::chmod(program.c_str(), 0755);
    test::ChildProcess universal({program, "600"});
    ASSERT_TRUE(universal.started());
    ASSERT_TRUE(test::waitFor(universal, [&] {
        return ProcFiles::link("/proc/" + std::to_string(universal.pid()) + "/exe") == program;
    }));
    {
        std::string fat = std::string("\xCA\xFE\xBA\xBE\0\0\0\x02", 8);
        for (const char* cpu : {"\x01\0\0\x07", "\x01\0\0\x0C"}) fat += std::string(cpu, 4) + std::string(16, '\0');
        test::writeFile(program + ".new", fat);
        std::filesystem::rename(program + ".new", program);
    }
    storeBeforeLaunch([](PlistSettingsStore& settings) {
        ProcessColumnLayout layout = ProcessColumnLayout::defaultLayout();
        layout.setVisible(ProcessColumnID::kind, true);
        (void)settings.setData(ProcessColumnLayout::defaultsKey, *layout.encodedData());
        (void)settings.setString("zentrol.sortKey", "name");
    });
    test::LaunchedApp launched;
    ASSERT_TRUE(launched.launch());
    ZentrolApp& app = *launched.app;
    ProcessListView* shownList = showProcesses(app);
    ASSERT_TRUE(shownList);
    ProcessListView& list = *shownList;
    MainWindow* window = mainWindow(app);
    EXPECT_TRUE(list.kindFactsNeeded()) << "a Kind column on screen needs the kinds";
    ASSERT_TRUE(test::waitUntil([] { return ProcessKindProvider::shared().kinds().contains(::getpid()); }));
    ASSERT_TRUE(test::waitUntil([&] { return listShows(app, ::getpid()); }));

    // This program is built for this machine: its own architecture, not translated.
    const QString expected = ProcessFactsReader::isAppleSilicon() ? "Apple" : "Intel";
    const QString expectedHelp = ProcessFactsReader::isAppleSilicon() ? "Apple silicon" : "Intel";
    const ProcessListTheme theme = ProcessListTheme::of(&list, &app.settings());
    size_t withKind = 0;
    for (const ProcessNode& node : list.nodes()) {
        const ProcessCell cell = ProcessRowPainter::cell(ProcessColumnID::kind, node, StatusLevel::normal, list.cellContext(), theme);
        if (node.id() == ::getpid()) {
            EXPECT_EQ(cell.text, expected);
            EXPECT_EQ(cell.help, expectedHelp);
        }
        if (cell.text != "—") ++withKind;
    }
    EXPECT_GT(withKind, list.nodes().size() / 2) << "most processes of this machine have a kind";

    // A click on the column's header sorts by kind.
    ProcessListHeader& header = list.header();
    const QRectF kindCell = header.cellRect(ProcessColumnID::kind);
    ASSERT_FALSE(kindCell.isEmpty()) << "the column fits the window";
    // The Kind column as the list shows it, top to bottom, each cell with
    // the help that names its kind in full.
    const auto shownKinds = [&] {
        std::vector<QString> kinds;
        for (const ProcessNode& node : list.nodes())
            kinds.push_back(ProcessRowPainter::cell(ProcessColumnID::kind, node, StatusLevel::normal, list.cellContext(), theme).help);
        return kinds;
    };
    // The column's order: Apple silicon, then Intel, then translated, each
    // plain before universal; processes without a kind last.
    const QStringList order{"Apple silicon", "Universal · Apple silicon", "Intel", "Universal · Intel",
                            "Intel (Rosetta)", "Universal · Intel (Rosetta)"};
    const auto rank = [&](const QString& kind) { return order.contains(kind) ? order.indexOf(kind) : order.size(); };
    const auto inOrder = [&](bool ascending) {
        const auto kinds = shownKinds();
        for (size_t i = 1; i < kinds.size(); ++i)
            if (ascending ? rank(kinds[i - 1]) > rank(kinds[i]) : rank(kinds[i - 1]) < rank(kinds[i])) return false;
        return true;
    };
    // Found by its pid: the list shows every process of the machine, other
    // runs of this test among them.
    const auto universalKind = [&]() -> std::optional<QString> {
        for (const ProcessNode& node : list.nodes())
            if (node.id() == universal.pid())
                return ProcessRowPainter::cell(ProcessColumnID::kind, node, StatusLevel::normal, list.cellContext(), theme).help;
        return std::nullopt;
    };
    ASSERT_TRUE(test::waitUntil([&] { return universalKind() == QStringLiteral("Universal · Intel"); }))
        << "the universal program is listed with its kind";
    ASSERT_FALSE(inOrder(true)) << "sorted by name, the kinds are mixed";
    QTest::mouseClick(&header, Qt::LeftButton, {}, kindCell.center().toPoint());
    EXPECT_EQ(window->listState().sortKey(), ProcessSortKey::kind);
    EXPECT_TRUE(window->listState().ascending());
    EXPECT_TRUE(test::waitUntil([&] { return inOrder(true); })) << "ascending by kind";
    EXPECT_EQ(shownKinds().front(), expectedHelp);
    QTest::mouseClick(&header, Qt::LeftButton, {}, kindCell.center().toPoint());
    EXPECT_FALSE(window->listState().ascending());
    EXPECT_TRUE(test::waitUntil([&] { return inOrder(false); })) << "descending by kind";
    EXPECT_EQ(shownKinds().back(), expectedHelp);
    QTest::mouseClick(&header, Qt::LeftButton, {}, kindCell.center().toPoint());

    renderInAppearances(window, "processes-kind-column");

    // Leaving the Processes section lets the kinds rest.
    app.navigation().setSection(ZentrolSection::overview);
    EXPECT_FALSE(list.kindFactsNeeded());
    EXPECT_FALSE(ProcessKindProvider::shared().isRefreshing());
}

// --- The inspector's Network section --------------------------------------------

// A listener on 127.0.0.1 that takes every connection and reads all it is sent.
struct LoopbackSink {
    QTcpServer server;
    qint64 received = 0;
    LoopbackSink()
    {
        if (!server.listen(QHostAddress::LocalHost)) return;
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { received += socket->readAll().size(); });
        });
    }
    quint16 port() const { return server.serverPort(); }
    int descriptor() const { return static_cast<int>(server.socketDescriptor()); }
};

// In a forked child: a TCP connection to 127.0.0.1:`port`; the child ends without one.
int connectedSocket(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(1);
    return fd;
}

// A child of the test holding a TCP connection to `port` open and sending on it.
struct ConnectedChild {
    pid_t pid = -1;
    ConnectedChild(quint16 port, int listener)
    {
        pid = test::forkChild();
        if (pid != 0) return;
        ::close(listener);  // the client only, not the test's listening socket
        const int fd = connectedSocket(port);
        static const char chunk[4096] = {};
        for (;;) {
            if (::send(fd, chunk, sizeof chunk, MSG_NOSIGNAL) < 0) ::_exit(0);
            ::usleep(20000);
        }
    }
    ~ConnectedChild()
    {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
};

TEST_F(ComposedApp, TheInspectorOfAProcessWithATCPConnectionShowsItsNetworkSection)
{
    LoopbackSink listener;
    ASSERT_TRUE(listener.server.isListening());
    ConnectedChild child(listener.port(), listener.descriptor());
    ASSERT_GT(child.pid, 0);

    test::LaunchedApp launched;
    ASSERT_TRUE(launched.launch());
    ZentrolApp& app = *launched.app;
    MainWindow* window = activeMainWindow(app);
    ASSERT_TRUE(window);
    ASSERT_TRUE(test::waitUntil([&] { return app.monitor().row(child.pid) != nullptr; }));
    app.navigation().setSection(ZentrolSection::processes);
    app.navigation().setSelection(child.pid);
    app.navigation().setShowInspector(true);
    auto* inspector = qobject_cast<InspectorView*>(window->inspector());
    ASSERT_TRUE(inspector);
    ASSERT_TRUE(test::waitUntil([&] {
        const ProcessDetailView* detail = inspector->processDetail();
        return detail && detail->sectionTitles().contains("Network");
    }, 30000));
    ProcessDetailView* detail = inspector->processDetail();
    const QStringList titles = detail->sectionTitles();
    EXPECT_LT(titles.indexOf("Network"), titles.indexOf("Open files")) << titles.join(", ").toStdString();
    auto* rates = detail->section("Network")->findChild<InspectorNetworkTraffic*>();
    ASSERT_TRUE(rates);
    ASSERT_TRUE(rates->texts());
    EXPECT_TRUE(rates->texts()->first.startsWith("↓ "));
    EXPECT_TRUE(rates->texts()->second.startsWith("↑ "));
    // Scrolled down to the section before it is drawn.
    auto* scroll = detail->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    QCoreApplication::processEvents();
    scroll->ensureWidgetVisible(detail->section("Network"), 0, 60);
    renderInAppearances(window, "inspector-network-section");
}

// --- Destructive choices ---------------------------------------------------------

// The confirmation shown once the user chooses an action in the inspector
// draws each choice that stops or ends the process with the kit's red
// destructive button, never the accent default; Resume confirms with the
// accent button. Read from the dialog the user sees.
// The confirmation or alert on screen, with that title when one is given.
ConfirmationAlert* shownConfirmation(const QString& title = {})
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* alert = qobject_cast<ConfirmationAlert*>(w);
            alert && alert->isVisible() && (title.isEmpty() || alert->title() == title))
            return alert;
    return nullptr;
}

// The drawn button of that title shown by `alert`; the test ends when there is none.
HalvoraButton* drawnButton(ConfirmationAlert* alert, const QString& title)
{
    HalvoraButton* shown = nullptr;
    for (HalvoraButton* button : test::found(alert, "alert").findChildren<HalvoraButton*>())
        if (button->text() == title && button->isVisible()) shown = button;
    return &test::found(shown, "“" + title.toStdString() + "” button in the alert");
}

TEST_F(ComposedApp, ConfirmationsDrawWhatStopsOrEndsAProcessAsDestructive)
{
    test::ChildProcess sleeper({"sleep", "600"});
    ASSERT_TRUE(sleeper.started());
    test::LaunchedApp launched;
    ASSERT_TRUE(launched.launch());
    ZentrolApp& app = *launched.app;
    ASSERT_TRUE(showProcesses(app));
    MainWindow* window = mainWindow(app);
    ASSERT_TRUE(test::waitUntil([&] { return listShows(app, sleeper.pid()); }));
    app.navigation().setSelection(sleeper.pid());
    app.navigation().setShowInspector(true);
    auto* inspector = qobject_cast<InspectorView*>(window->inspector());
    ASSERT_TRUE(inspector);
    const auto actionButton = [&](const char* name) -> QAbstractButton* {
        ProcessDetailView* detail = inspector->processDetail();
        auto* button = detail ? detail->findChild<QAbstractButton*>(name) : nullptr;
        return button && button->isVisible() ? button : nullptr;
    };

    struct Case {
        const char* name;
        const char* action;  // the inspector's button
        QString confirm;
        HalvoraButton::Kind drawnAs;
        bool confirms;  // else Cancel
        char stateAfter;
    };
    const Case cases[] = {
        {"Suspend", "suspend", "Suspend", HalvoraButton::Kind::destructive, true, 'T'},
        {"Resume", "resume", "Resume", HalvoraButton::Kind::prominent, true, 'S'},
        {"Quit", "quit", "Quit", HalvoraButton::Kind::destructive, false, 'S'},
        {"Force Quit", "forceQuit", "Force Quit", HalvoraButton::Kind::destructive, false, 'S'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(test::waitUntil([&] { return actionButton(c.action) != nullptr; }, 30000));
        QTest::mouseClick(actionButton(c.action), Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return shownConfirmation() != nullptr; }));
        ConfirmationAlert* alert = shownConfirmation();
        HalvoraButton* confirm = drawnButton(alert, c.confirm);
        HalvoraButton* cancel = drawnButton(alert, QStringLiteral("Cancel"));
        ASSERT_TRUE(confirm && cancel);
        EXPECT_EQ(confirm->kind(), c.drawnAs);
        EXPECT_EQ(cancel->kind(), HalvoraButton::Kind::quiet);
        if (c.drawnAs == HalvoraButton::Kind::destructive) {
            // Red words on the quiet fill, as the kit draws a destructive choice.
            EXPECT_EQ(confirm->look().fill, cancel->look().fill);
            EXPECT_GT(confirm->look().text.red(), 180);
            EXPECT_LT(confirm->look().text.green(), 90);
            renderInAppearances(alert, std::string("confirmation-") + c.action);
        }
        QTest::mouseClick(c.confirms ? confirm : cancel, Qt::LeftButton);
        EXPECT_TRUE(test::waitUntil([&] { return shownConfirmation() == nullptr; }));
        EXPECT_TRUE(test::waitFor(sleeper, [&] { return test::processState(sleeper.pid()) == c.stateAfter; }));
    }
}

// The inspector, opened on a process, stays on it when it ends under an open
// Quit question and a newcomer takes its pid: it shows it ended, Quit is
// refused and reaches nobody, and the refusal's OK after another tick closes
// it.
TEST_F(ComposedApp, TheInspectorStaysOnAProcessWhosePidANewcomerTookAndItsQuitRefuses)
{
    if (::geteuid() != 0) GTEST_SKIP() << "Handing a freed pid to a new process takes root (the kernel gives a chosen pid only to root).";
    const test::TestLock choosing("chosen-pids");
    test::ChildProcess sleeper({"sleep", "600"});
    ASSERT_TRUE(sleeper.started());
    const pid_t pid = sleeper.pid();
    test::LaunchedApp launched;
    ASSERT_TRUE(launched.launch());
    ZentrolApp& app = *launched.app;
    ASSERT_TRUE(showProcesses(app));
    MainWindow* window = mainWindow(app);
    ASSERT_TRUE(test::waitUntil([&] { return listShows(app, pid); }));
    const Date started = *app.monitor().row(pid)->sample.startTime;
    app.navigation().setSelection(pid);
    app.navigation().setShowInspector(true);
    auto* inspector = qobject_cast<InspectorView*>(window->inspector());
    ASSERT_TRUE(inspector);
    QAbstractButton* quit = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        quit = inspector->processDetail() ? inspector->processDetail()->findChild<QAbstractButton*>("quit") : nullptr;
        return quit && quit->isVisible();
    }, 30000));
    QTest::mouseClick(quit, Qt::LeftButton);
    const QString question = QStringLiteral("Quit \u201Csleep\u201D?");
    ASSERT_TRUE(test::waitUntil([&] { return shownConfirmation(question) != nullptr; }));

    // It ends under the question, and a newcomer takes its pid.
    ::kill(pid, SIGKILL);
    ASSERT_TRUE(test::waitUntil([&] { return sleeper.exited(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    test::ProcessUnderPid newcomer(pid);
    if (newcomer.pid() != pid) GTEST_SKIP() << "the pid was taken by another process of the machine";
    ASSERT_TRUE(newcomerListed(app, pid)) << "the newcomer is listed";
    ProcessDetailView* detail = inspector->processDetail();
    ASSERT_TRUE(detail);
    EXPECT_TRUE(detail->isEnded());
    EXPECT_EQ(detail->row().sample.name, "sleep");
    EXPECT_EQ(detail->row().sample.startTime, started);
    EXPECT_NE(detail->findChild<QWidget*>("exitedBanner"), nullptr);

    ConfirmationAlert* asked = shownConfirmation(question);
    ASSERT_TRUE(asked);
    QTest::mouseClick(drawnButton(asked, QStringLiteral("Quit")), Qt::LeftButton);
    const QString refused = QStringLiteral("Couldn't signal the process");
    ASSERT_TRUE(test::waitUntil([&] { return shownConfirmation(refused) != nullptr; }));
    EXPECT_EQ(test::found(shownConfirmation(refused), "refusal").message(),
              "The process has exited, and its PID now belongs to another process.");
    EXPECT_TRUE(test::runsOrSleeps(pid)) << "the newcomer is neither stopped nor ended, but " << test::processState(pid);

    // A tick under the open alert, then OK.
    const auto seen = app.monitor().lastUpdated();
    ASSERT_TRUE(test::waitUntil([&] { return app.monitor().lastUpdated() != seen; }, 30000));
    ConfirmationAlert* alert = shownConfirmation(refused);
    ASSERT_TRUE(alert);
    QTest::mouseClick(drawnButton(alert, QStringLiteral("OK")), Qt::LeftButton);
    EXPECT_TRUE(test::waitUntil([&] { return shownConfirmation(refused) == nullptr; }));
    EXPECT_EQ(inspector->processDetail(), detail);
    EXPECT_TRUE(test::runsOrSleeps(pid)) << test::processState(pid);

    // A click on its line in the list opens the newcomer itself …
    ProcessListView& list = test::found(processesSection(app), "Processes section").list();
    const auto at = scrolledIntoView(list, [&]() -> std::optional<QRectF> {
        const auto lines = list.visibleLines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].node->id() == pid) return list.lineRect(static_cast<int>(i));
        return std::nullopt;
    });
    ASSERT_TRUE(at) << "its line can be scrolled into view";
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, *at);
    EXPECT_TRUE(test::waitUntil([&] {
        const ProcessDetailView* shown = inspector->processDetail();
        return shown && !shown->isEnded() && shown->row().sample.name == "tail";
    })) << "the newcomer, live";
    // … the ended one, chosen as its row under "Ended recently" chooses it, shows it ended again …
    app.navigation().setSelection(pid, started);
    EXPECT_TRUE(test::waitUntil([&] {
        const ProcessDetailView* shown = inspector->processDetail();
        return shown && shown->isEnded() && shown->row().sample.name == "sleep";
    }));
    // … and a link naming the pid opens the process that has it now.
    launched.instance.handle(QJsonObject{{"open", QJsonArray{QStringLiteral("zentrol://processes?pid=%1").arg(pid)}}},
                    [](QJsonObject) {});
    EXPECT_TRUE(test::waitUntil([&] {
        const ProcessDetailView* shown = inspector->processDetail();
        return shown && !shown->isEnded() && shown->row().sample.name == "tail";
    })) << "the newcomer, live";
}

// --- Memory changed under a sleeping process ------------------------------------

// Another process writes into a sleeping child's memory (as a debugger does),
// then truncates the file whose pages those writes copied, which drops the
// copies: neither runs the child, and each change shows in the list's Memory
// column and in the inspector's Memory chart within two ticks.
TEST_F(ComposedApp, MemoryChangedUnderASleepingProcessShowsInTheListAndTheInspectorWithinTwoTicks)
{
    test::MemoryTarget target(64);
    ASSERT_TRUE(target.started() && target.waiting());
    test::LaunchedApp launched;
    ASSERT_TRUE(launched.launch());
    ZentrolApp& app = *launched.app;
    ProcessListView* list = showProcesses(app);
    ASSERT_TRUE(list);
    ASSERT_TRUE(test::waitUntil([&] { return listShows(app, target.pid()); }, 30000));
    app.navigation().setSelection(target.pid());
    app.navigation().setShowInspector(true);
    auto* inspector = qobject_cast<InspectorView*>(test::found(mainWindow(app), "main window").inspector());
    ASSERT_TRUE(inspector);
    int ticks = 0;
    QObject::connect(&app.monitor(), &ProcessMonitor::tickApplied, [&] { ++ticks; });

    const ProcessListTheme theme = ProcessListTheme::of(list, &app.settings());
    const auto listText = [&]() -> QString {
        for (const ProcessNode& node : list->nodes())
            if (node.id() == target.pid())
                return ProcessRowPainter::cell(ProcessColumnID::memory, node, StatusLevel::normal, list->cellContext(),
                                               theme)
                    .text;
        return {};
    };
    const auto chartText = [&]() -> QString {
        const ProcessDetailView* detail = inspector->processDetail();
        if (!detail) return {};
        for (const InspectorChart* chart : detail->findChildren<InspectorChart*>())
            if (chart->title() == "Memory") return chart->valueText();
        return {};
    };
    const auto truth = [&] { return QString::fromStdString(ZentrolFormat::bytes(target.footprintBytes())); };
    // The sampler has known it idle for a while.
    ASSERT_TRUE(test::waitUntil([&] { return ticks >= 3 && listText() == truth() && chartText() == truth(); }, 30000))
        << listText().toStdString() << " / " << chartText().toStdString() << " / " << truth().toStdString();

    using Change = bool (test::MemoryTarget::*)();
    const std::pair<const char*, Change> changes[] = {
        {"written into by another process", &test::MemoryTarget::writeIntoItsPrivateFile},
        {"its copied pages dropped as their file is truncated", &test::MemoryTarget::truncateItsPrivateFile},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        const QString before = listText();
        const auto clock = LinuxProcessReader::processCPUClock(target.pid());
        ASSERT_TRUE((target.*change)());
        ASSERT_EQ(LinuxProcessReader::processCPUClock(target.pid()), clock) << "it did not run";
        const QString after = truth();
        ASSERT_NE(after, before);
        const int changedAt = ticks;
        EXPECT_TRUE(test::waitUntil([&] { return listText() == after && chartText() == after; }, 30000))
            << listText().toStdString() << " / " << chartText().toStdString() << " / " << after.toStdString();
        // A tick under way as the memory changed may have read it before.
        EXPECT_LE(ticks - changedAt, 2);
    }
}

// --- Per-process network rates after a pause -------------------------------------

// The list shows the Net columns, then the window goes to Ports, so no view
// needs the per-process readings, and a child starts sending over loopback
// meanwhile. Back on Processes with the child in the inspector, nothing read
// before the pause is shown: the child's rates read "—" and the inspector has
// no Network section until two readings since give a rate, and at no tick
// does either show 0 B/s for what the child sends.
TEST_F(ComposedApp, NetworkRatesShownAgainAfterAPauseAreUnknownUntilReadTwiceAndNeverZero)
{
    storeBeforeLaunch([](PlistSettingsStore& settings) {
        ProcessColumnLayout layout = ProcessColumnLayout::defaultLayout();
        layout.setVisible(ProcessColumnID::networkIn, true);
        layout.setVisible(ProcessColumnID::networkOut, true);
        (void)settings.setData(ProcessColumnLayout::defaultsKey, *layout.encodedData());
    });
    LoopbackSink listener;
    ASSERT_TRUE(listener.server.isListening());
    test::LaunchedApp launched;
    ASSERT_TRUE(launched.launch());
    ZentrolApp& app = *launched.app;
    ProcessListView* list = showProcesses(app);
    ASSERT_TRUE(list);
    int ticks = 0;
    QObject::connect(&app.monitor(), &ProcessMonitor::tickApplied, [&] { ++ticks; });
    const ProcessNetworkStore& store = app.monitor().processNetwork();
    ASSERT_TRUE(test::waitUntil([&] { return ticks >= 3 && store.lastReading(); }, 30000));

    app.navigation().setSection(ZentrolSection::ports);
    const int hiddenAt = ticks;
    ASSERT_TRUE(test::waitUntil([&] { return ticks >= hiddenAt + 2; }, 30000));
    ConnectedChild child(listener.port(), listener.descriptor());
    ASSERT_GT(child.pid, 0);
    const int startedAt = ticks;
    ASSERT_TRUE(test::waitUntil([&] { return app.monitor().row(child.pid) && ticks >= startedAt + 3; }, 30000));

    app.navigation().setSection(ZentrolSection::processes);
    app.navigation().setSelection(child.pid);
    app.navigation().setShowInspector(true);
    auto* inspector = qobject_cast<InspectorView*>(test::found(mainWindow(app), "main window").inspector());
    ASSERT_TRUE(inspector);
    const ProcessListTheme theme = ProcessListTheme::of(list, &app.settings());
    const QString zero = QString::fromStdString(DisplayUnits::currentRateText(0));
    struct Look {
        int tick;
        QString listed;                   // the child's Net Out cell
        std::optional<QString> inspected;  // the Network section's sent rate, when there is the section
    };
    std::vector<Look> looks;
    const auto look = [&] {
        Look l{ticks, {}, std::nullopt};
        for (const ProcessNode& node : list->nodes())
            if (node.id() == child.pid)
                l.listed = ProcessRowPainter::cell(ProcessColumnID::networkOut, node, StatusLevel::normal,
                                                   list->cellContext(), theme)
                               .text;
        if (const ProcessDetailView* detail = inspector->processDetail();
            detail && detail->sectionTitles().contains("Network"))
            if (const auto* rates = detail->section("Network")->findChild<InspectorNetworkTraffic*>(); rates && rates->texts())
                l.inspected = rates->texts()->second.mid(2);  // after "↑ "
        looks.push_back(l);
        return l;
    };
    QCoreApplication::processEvents();
    const Look first = look();
    EXPECT_EQ(first.listed, "—") << "nothing read since the list came back";
    EXPECT_FALSE(first.inspected) << first.inspected->toStdString();
    renderInAppearances(mainWindow(app), "network-rates-not-yet-known");
    QObject::connect(&app.monitor(), &ProcessMonitor::tickApplied, [&] { look(); });
    const auto known = [&](const QString& text) { return !text.isEmpty() && text != "—" && text != zero; };
    ASSERT_TRUE(test::waitUntil([&] {
        const Look l = look();
        return known(l.listed) && l.inspected && known(*l.inspected);
    }, 30000));
    for (const Look& l : looks) {
        SCOPED_TRACE("tick " + std::to_string(l.tick) + ": " + l.listed.toStdString() + " / " +
                     l.inspected.value_or("no section").toStdString());
        EXPECT_TRUE(l.listed == "—" || known(l.listed));
        if (l.inspected) {
            EXPECT_TRUE(known(*l.inspected));
        }
    }
    // Two readings at least: the first after the pause only sets the baseline.
    const auto firstKnown = std::find_if(looks.begin(), looks.end(), [&](const Look& l) { return known(l.listed); });
    ASSERT_NE(firstKnown, looks.end());
    EXPECT_GE(firstKnown->tick - first.tick, 2);
}

// A child of the test that sends one chunk on a first connection, then, once
// told through a pipe, opens a second one and streams on it.
struct LateStreamingChild {
    pid_t pid = -1;
    int go = -1;
    LateStreamingChild(quint16 port, int listener)
    {
        int pipe[2];
        if (::pipe(pipe) != 0) return;
        pid = test::forkChild();
        if (pid != 0) {
            ::close(pipe[0]);
            go = pipe[1];
            return;
        }
        ::close(listener);
        ::close(pipe[1]);
        static const char chunk[4096] = {};
        const int first = connectedSocket(port);
        if (::send(first, chunk, sizeof chunk, MSG_NOSIGNAL) < 0) ::_exit(1);
        char byte = 0;
        if (::read(pipe[0], &byte, 1) != 1) ::_exit(0);
        const int second = connectedSocket(port);
        for (;;) {
            if (::send(second, chunk, sizeof chunk, MSG_NOSIGNAL) < 0) ::_exit(0);
            ::usleep(4000);
        }
    }
    void start() const { (void)!::write(go, "g", 1); }
    ~LateStreamingChild()
    {
        if (go >= 0) ::close(go);
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
};

// While the window is hidden a tray popover reads the sockets and the
// history takes its reading of the minute; a connection opened meanwhile
// reads as not yet known once the window is back, then at its true rate,
// never as its whole count over the time since one of those readings.
TEST_F(ComposedApp, ARateShownAfterTheSocketsWereReadWhileTheWindowWasHiddenComesFromTwoReadingsSince)
{
    storeBeforeLaunch([](PlistSettingsStore& settings) {
        ProcessColumnLayout layout = ProcessColumnLayout::defaultLayout();
        layout.setVisible(ProcessColumnID::networkOut, true);
        (void)settings.setData(ProcessColumnLayout::defaultsKey, *layout.encodedData());
        (void)settings.setBool(visibleKey(MenuBarMetric::network), true);
    });
    LoopbackSink listener;
    ASSERT_TRUE(listener.server.isListening());
    test::LaunchedApp launched;
    ASSERT_TRUE(launched.launch());
    ZentrolApp& app = *launched.app;
    ProcessListView* list = showProcesses(app);
    ASSERT_TRUE(list);
    MainWindow* window = mainWindow(app);
    int ticks = 0;
    QObject::connect(&app.monitor(), &ProcessMonitor::tickApplied, [&] { ++ticks; });
    const ProcessNetworkStore& store = app.monitor().processNetwork();
    // Another child streams all along, so the popover has an app to list
    // and reads the sockets every tick it is open.
    ConnectedChild steady(listener.port(), listener.descriptor());
    ASSERT_GT(steady.pid, 0);
    LateStreamingChild child(listener.port(), listener.descriptor());
    ASSERT_GT(child.pid, 0);
    // The child's first chunk is counted: the readings know it.
    ASSERT_TRUE(test::waitUntil([&] { return store.shownRates(child.pid).has_value(); }, 30000));

    // The window goes away; the tray's network popover opens, reads the
    // sockets until it shows rates, and closes.
    window->hide();
    QCoreApplication::processEvents();
    auto* tray = qobject_cast<MenuBarController*>(app.delegate().menuBar());
    ASSERT_TRUE(tray);
    tray->itemClicked(MenuBarItemID::metric(MenuBarMetric::network).id());
    ASSERT_TRUE(tray->popover() && tray->popover()->isVisible());
    const int openedAt = ticks;
    ASSERT_TRUE(test::waitUntil([&] { return ticks > openedAt && store.lastReading(); }, 30000));
    QTest::keyClick(tray->popover(), Qt::Key_Escape);
    ASSERT_FALSE(tray->popover() && tray->popover()->isVisible());
    const Date closedAt = app.monitor().clock().now();

    // Still hidden, the history takes its reading of the minute at a full
    // tick of the background.
    ASSERT_TRUE(test::waitUntil(
        [&] { return app.monitor().lastFullSample() && *app.monitor().lastFullSample() > closedAt + 50.0; }, 120000));
    ASSERT_FALSE(window->isVisible());

    // Seconds later the child starts streaming on a new connection, and a
    // second after that the window is back.
    QTest::qWait(3000);
    child.start();
    QTest::qWait(1000);
    const qint64 streamedBefore = listener.received;
    const QDateTime shownAt = QDateTime::currentDateTimeUtc();
    const int shownTick = ticks;
    test::activate(window);

    struct Look {
        int tick;
        std::optional<Throughput> rates;
        QString listed;
    };
    std::vector<Look> looks;
    const ProcessListTheme theme = ProcessListTheme::of(list, &app.settings());
    const auto look = [&] {
        Look l{ticks, store.shownRates(child.pid), {}};
        for (const ProcessNode& node : list->nodes())
            if (node.id() == child.pid)
                l.listed = ProcessRowPainter::cell(ProcessColumnID::networkOut, node, StatusLevel::normal,
                                                   list->cellContext(), theme)
                               .text;
        looks.push_back(l);
        return l;
    };
    QCoreApplication::processEvents();
    const Look first = look();
    EXPECT_FALSE(first.rates) << "shown again, nothing is known: " << first.rates->outPerSec;
    QObject::connect(&app.monitor(), &ProcessMonitor::tickApplied, [&] { look(); });
    ASSERT_TRUE(test::waitUntil([&] { return looks.back().rates && ticks >= shownTick + 3; }, 30000));
    const double streamedSeconds = std::max(0.5, shownAt.msecsTo(QDateTime::currentDateTimeUtc()) / 1000.0);
    const double trueRate = double(listener.received - streamedBefore) / streamedSeconds;
    for (const Look& l : looks) {
        SCOPED_TRACE("tick " + std::to_string(l.tick) + ": " + l.listed.toStdString());
        if (!l.rates) {
            EXPECT_EQ(l.listed, "—");
            continue;
        }
        EXPECT_GT(l.rates->outPerSec, trueRate / 2) << "the child sends " << trueRate << " B/s";
        EXPECT_LT(l.rates->outPerSec, trueRate * 2) << "the child sends " << trueRate << " B/s";
    }
    const auto firstKnown = std::find_if(looks.begin(), looks.end(), [](const Look& l) { return l.rates.has_value(); });
    ASSERT_NE(firstKnown, looks.end());
    EXPECT_GE(firstKnown->tick - shownTick, 2) << "two readings since the window came back";
}

// --- An ended process ----------------------------------------------------------

TEST_F(ComposedApp, AnEndedProcessOpensInTheInspectorUnderTheExitedBanner)
{
    const QDateTime spawned = QDateTime::currentDateTime();
    test::ChildProcess sleeper({"sleep", "600"});
    ASSERT_TRUE(sleeper.started());
    test::LaunchedApp launched;
    ASSERT_TRUE(launched.launch());
    ZentrolApp& app = *launched.app;
    ProcessListView* shownList = showProcesses(app);
    ASSERT_TRUE(shownList);
    ProcessListView& list = *shownList;
    MainWindow* window = mainWindow(app);
    ASSERT_TRUE(test::waitUntil([&] { return listShows(app, sleeper.pid()); }));
    const Date started = *app.monitor().row(sleeper.pid())->sample.startTime;

    // It goes while Zentrol watches: the group under the live rows lists it.
    const QDateTime killed = QDateTime::currentDateTime();
    ::kill(sleeper.pid(), SIGKILL);
    ASSERT_TRUE(test::waitUntil([&] { return sleeper.exited(); }));
    ASSERT_NO_FATAL_FAILURE(doubleClickEndedRow(list, sleeper.pid(), started));
    EXPECT_EQ(app.navigation().selection(), sleeper.pid());
    ASSERT_TRUE(window->inspectorShown());
    auto* inspector = qobject_cast<InspectorView*>(window->inspector());
    ASSERT_TRUE(inspector);
    ASSERT_TRUE(test::waitUntil([&] { return inspector->processDetail() && inspector->processDetail()->isEnded(); }));
    auto* banner = inspector->processDetail()->findChild<ExitedBanner*>();
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->isVisible());

    const EndedProcess* ended = app.monitor().insights().endedProcess(sleeper.pid());
    ASSERT_TRUE(ended);
    ASSERT_EQ(ended->startTime, started) << "the start the list showed";
    // It ran from its spawn until the last tick before it was killed, give
    // or take the second of a start time the kernel counts in clock ticks.
    QStringList ranFor;
    for (qint64 s = std::max<qint64>(0, spawned.secsTo(killed) - 4); s <= spawned.secsTo(killed) + 2; ++s)
        ranFor << QString::fromStdString(ZentrolFormat::duration(static_cast<double>(s)));
    test::expectExitedBannerTexts(*banner, killed, QDateTime::currentDateTime(), ranFor);
    renderInAppearances(window, "inspector-ended-process");
}

// A sleeping child whose parent exits and is left unreaped is given its new
// parent by the kernel at once (this test, a subreaper here): within two
// ticks the list's row and the inspector's Parents show it, never the dead
// parent, which has ended too.
TEST_F(ComposedApp, AChildWhoseParentExitedUnreapedShowsItsNewParentWithinTwoTicks)
{
    test::SleeperWithParent family(true);
    ASSERT_TRUE(family.ready());
    const pid_t parent = family.parent();
    const pid_t child = family.child();
    test::LaunchedApp launched;
    ASSERT_TRUE(launched.launch());
    ZentrolApp& app = *launched.app;
    MainWindow* window = mainWindow(app);
    ASSERT_TRUE(window);
    ASSERT_TRUE(test::waitUntil([&] {
        const ProcessRow* row = app.monitor().row(child);
        return row && row->sample.ppid == parent && app.monitor().row(parent);
    }, 30000));
    app.navigation().setSection(ZentrolSection::processes);
    app.navigation().setSelection(child);
    app.navigation().setShowInspector(true);
    auto* inspector = qobject_cast<InspectorView*>(window->inspector());
    ASSERT_TRUE(inspector);
    const auto parents = [&] { return shownParents(*inspector); };
    ASSERT_TRUE(test::waitUntil([&] {
        const auto chain = parents();
        return std::find(chain.begin(), chain.end(), parent) != chain.end();
    }, 30000)) << "the inspector shows the parent it has";

    family.endParent();
    ASSERT_TRUE(test::waitUntil([&] { return test::processState(parent) == 'Z'; }));
    ASSERT_EQ(ProcStat::read(child)->ppid, ::getpid());
    ASSERT_TRUE(refreshNow(app, 2));
    QCoreApplication::processEvents();
    const ProcessRow* row = app.monitor().row(child);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->sample.ppid, ::getpid());
    EXPECT_FALSE(app.monitor().row(parent)) << "the parent has ended, reaped or not";
    const auto chain = parents();
    EXPECT_EQ(std::find(chain.begin(), chain.end(), parent), chain.end());
    EXPECT_NE(std::find(chain.begin(), chain.end(), ::getpid()), chain.end()) << "its new parent, this test";
}

// An app's helper whose program name is longer than the kernel keeps (15
// bytes) is killed and left unreaped for a few ticks, then its app: the
// zombie has no executable, memory or counters and only the cut name, yet
// it ends at once, before it is reaped, and the ended rows name what ran,
// with its path, its app and its last figures.
TEST_F(ComposedApp, AKilledProcessLeftUnreapedEndsUnderTheNameAndPathItRanAs)
{
    test::TempDir dir;
    const std::string bundle = dir.file("B68Editor.app");
    const std::string mainPath = bundle + "/Contents/MacOS/B68Editor";
    const std::string helperPath = bundle + "/Contents/Frameworks/B68Editor Helper.app/Contents/MacOS/B68Editor Helper";
    for (const std::string& path : {mainPath, helperPath}) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::copy_file("/bin/sleep", path);
    }
    test::ChildProcess editor({mainPath, "600"});
    test::ChildProcess helper({helperPath, "600"});
    ASSERT_TRUE(editor.started() && helper.started());
    test::LaunchedApp launched;
    ASSERT_TRUE(launched.launch());
    ZentrolApp& app = *launched.app;
    ProcessListView* shownList = showProcesses(app);
    ASSERT_TRUE(shownList);
    ProcessListView& list = *shownList;
    const auto shownRow = [&](pid_t pid) -> std::optional<ProcessRow> {
        for (const ProcessNode& node : list.nodes())
            if (node.id() == pid) return node.row;
        return std::nullopt;
    };
    ASSERT_TRUE(test::waitUntil([&] {
        const ProcessRow* row = app.monitor().row(helper.pid());
        return row && row->sample.path == helperPath && shownRow(helper.pid()) && shownRow(editor.pid());
    }, 30000));
    const std::string helperName = app.monitor().row(helper.pid())->sample.name;
    const std::string editorName = app.monitor().row(editor.pid())->sample.name;
    ASSERT_GT(helperName.size(), 15u) << helperName;
    const auto ticks = [&](int count) { ASSERT_TRUE(refreshNow(app, count)); };
    ticks(1);

    struct Case {
        const char* name;
        test::ChildProcess& process;
        std::string shownName;
        std::string path;
        std::optional<std::string> app;
    };
    const Case cases[] = {{"the app's helper", helper, helperName, helperPath, editorName},
                          {"the app itself", editor, editorName, mainPath, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t pid = c.process.pid();
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        ASSERT_TRUE(test::waitUntil([&] { return test::processState(pid) == 'Z'; }));
        ticks(1);
        // Ended from the moment it exited, reaped or not.
        EXPECT_FALSE(shownRow(pid)) << "a zombie is listed as running";
        EXPECT_FALSE(app.monitor().row(pid));
        ASSERT_TRUE(app.monitor().insights().endedProcess(pid)) << "not yet reaped";
        ticks(2);
        ASSERT_TRUE(c.process.exited());
        ticks(1);
        const EndedProcess* ended = app.monitor().insights().endedProcess(pid);
        ASSERT_TRUE(ended);
        EXPECT_EQ(ended->name, c.shownName);
        EXPECT_EQ(ended->path, c.path);
        EXPECT_EQ(ended->appName, c.app);
        // Its last row is the last one read while it ran, figures and all.
        EXPECT_FALSE(ended->lastRow.sample.exited);
        EXPECT_EQ(ended->lastRow.sample.path, c.path);
        EXPECT_GT(ended->lastRow.sample.residentBytes.value_or(0), 0u);
        EXPECT_TRUE(ended->lastRow.sample.io.has_value());
        const auto listed = list.listedEnded();
        ASSERT_TRUE(std::any_of(listed.begin(), listed.end(), [&](const EndedProcess* e) { return e->pid == pid; }));
        EXPECT_TRUE(ProcessListView::endedRowAccessibleLabel(*ended).startsWith(QString::fromStdString(c.shownName + ", ended at ")));
        const QRectF row(0, 0, 900, 32);
        EXPECT_EQ(ProcessListView::endedHelp(*ended, row, ProcessListView::endedRowLayout(row).name.center()),
                  QString::fromStdString(c.path));
    }

    // The user opens the group and sees both, as they ran.
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    if (!list.endedExpanded()) {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.endedHeaderRect().center().toPoint());
        list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
    }
    renderInAppearances(mainWindow(app), "ended-app-and-helper");
}

// --- Ending a suspended process ----------------------------------------------------

// The state letters of a process's threads (its main thread first).
std::string threadStates(pid_t pid)
{
    std::string states;
    std::error_code error;
    std::vector<std::string> tids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error))
        tids.push_back(entry.path().filename().string());
    std::sort(tids.begin(), tids.end(),
              [](const std::string& a, const std::string& b) { return std::stol(a) < std::stol(b); });
    for (const std::string& tid : tids) {
        std::string text;
        if (ProcFiles::read("/proc/" + std::to_string(pid) + "/task/" + tid + "/stat", text) != 0) continue;
        if (const auto stat = ProcStat::parse(text)) states.push_back(stat->state);
    }
    return states;
}

// The paused processes a next launch would resume, as the settings file holds them.
bool journalHoldsAny()
{
    const PlistSettingsStore stored(ZentrolPaths::settingsFile());
    return stored.object(std::string(SettingsKeys::suspendedProcesses)).has_value();
}

// Suspends the inspector's process through its Suspend… button and the
// confirmation, as the user does; true once it is stopped and Zentrol holds
// it as suspended.
bool suspendFromTheInspector(ZentrolApp& app, InspectorView& inspector, pid_t pid)
{
    QAbstractButton* suspend = nullptr;
    if (!test::waitUntil([&] {
            ProcessDetailView* detail = inspector.processDetail();
            suspend = detail ? detail->findChild<QAbstractButton*>("suspend") : nullptr;
            return suspend && suspend->isVisible() && detail->row().sample.pid == pid;
        }, 30000)) {
        ADD_FAILURE() << "no Suspend\u2026 in the inspector";
        return false;
    }
    EXPECT_TRUE(suspend->isEnabled()) << suspend->toolTip().toStdString();
    const QString name = QString::fromStdString(inspector.processDetail()->row().sample.name);
    QTest::mouseClick(suspend, Qt::LeftButton);
    ConfirmationAlert* asked = nullptr;
    const QString question = QStringLiteral("Suspend \u201C%1\u201D?").arg(name);
    if (!test::waitUntil([&] { return (asked = shownConfirmation(question)); })) {
        ADD_FAILURE() << "no question to suspend " << name.toStdString();
        return false;
    }
    QTest::mouseClick(drawnButton(asked, QStringLiteral("Suspend")), Qt::LeftButton);
    return test::waitUntil([&] {
        const std::string states = threadStates(pid);
        return app.monitor().isSuspended(pid) && states.find('T') != std::string::npos;
    });
}

// A child Zentrol suspended, quit, force quit or sent Hangup from the
// inspector or the list: the question says Zentrol resumes it so that it
// can quit (Force Quit's SIGKILL needs no resume, and says none), the
// signal ends it, and the row and the journal forget the suspension at
// once, not at a later tick.
TEST_F(ComposedApp, QuitForceQuitAndHangupOfASuspendedChildEndItAndForgetTheSuspension)
{
    test::LaunchedApp launched;
    ASSERT_TRUE(launched.launch());
    ZentrolApp& app = *launched.app;
    ProcessListView* list = showProcesses(app);
    ASSERT_TRUE(list);
    MainWindow* window = mainWindow(app);
    // Made once the inspector is first shown.
    const auto inspector = [&] { return qobject_cast<InspectorView*>(window->inspector()); };
    const QString suspended = QStringLiteral(" It is suspended: Zentrol resumes it so that it can quit.");

    // The button of the detail that shows the process, once a busy machine's
    // ticks have rebuilt it for the suspension.
    const auto inspectorButton = [&](const char* name) {
        return [&, name](pid_t pid) {
            QAbstractButton* button = nullptr;
            ASSERT_TRUE(test::waitUntil([&] {
                ProcessDetailView* detail = inspector()->processDetail();
                button = detail && detail->row().sample.pid == pid && !detail->isEnded()
                             ? detail->findChild<QAbstractButton*>(name)
                             : nullptr;
                return button && button->isVisible() && button->isEnabled();
            }, 30000)) << "no " << name << " button in the inspector of " << pid;
            QTest::mouseClick(button, Qt::LeftButton);
        };
    };
    const auto listSignal = [&](const QString& entry) {
        return [&, entry](pid_t pid) {
            const auto& nodes = list->nodes();
            const auto node =
                std::find_if(nodes.begin(), nodes.end(), [&](const ProcessNode& n) { return n.id() == pid; });
            ASSERT_NE(node, nodes.end());
            std::unique_ptr<QMenu> menu(list->makeContextMenu(*node, window));
            ASSERT_TRUE(menu);
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions())
                if (action->menu() && action->text() == "Send Signal")
                    for (QAction* signal : action->menu()->actions())
                        if (signal->text() == entry) chosen = signal;
            ASSERT_TRUE(chosen && chosen->isEnabled());
            chosen->trigger();
        };
    };
    struct Case {
        const char* name;
        std::function<void(pid_t)> ask;
        QString title;
        QString message;
        QString confirm;
        int signal;
    };
    const Case cases[] = {
        {"Quit in the inspector", inspectorButton("quit"), QStringLiteral("Quit \u201Csleep\u201D?"),
         QStringLiteral("Zentrol sends SIGTERM to PID %1, asking it to exit cleanly."), QStringLiteral("Quit"),
         SIGTERM},
        {"Force Quit in the inspector", inspectorButton("forceQuit"), QStringLiteral("Force quit \u201Csleep\u201D?"),
         QStringLiteral("The process (PID %1) is killed immediately with SIGKILL. Unsaved changes will be lost."),
         QStringLiteral("Force Quit"), SIGKILL},
        {"Hangup from the list's menu", listSignal(QStringLiteral("Hangup (HUP)\u2026")),
         QStringLiteral("Send Hangup to \u201Csleep\u201D?"),
         QStringLiteral("SIGHUP to PID %1. Many servers reload their configuration on SIGHUP; other programs exit."),
         QStringLiteral("Send HUP"), SIGHUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ChildProcess sleeper({"sleep", "600"});
        ASSERT_TRUE(sleeper.started());
        const pid_t pid = sleeper.pid();
        ASSERT_TRUE(test::waitUntil([&] { return listShows(app, pid); }, 30000));
        ASSERT_TRUE(inspectListed(app, pid));
        ASSERT_TRUE(suspendFromTheInspector(app, *inspector(), pid));
        EXPECT_TRUE(journalHoldsAny()) << "a suspension is journalled";

        ASSERT_NO_FATAL_FAILURE(c.ask(pid));
        ConfirmationAlert* asked = nullptr;
        ASSERT_TRUE(test::waitUntil([&] { return (asked = shownConfirmation(c.title)); }, 30000));
        EXPECT_EQ(asked->message(), c.message.arg(pid) + (c.signal == SIGKILL ? QString() : suspended));
        if (&c == &cases[0]) renderInAppearances(asked, "confirmation-quit-suspended");
        if (&c == &cases[1]) renderInAppearances(asked, "confirmation-force-quit-suspended");
        QTest::mouseClick(drawnButton(asked, c.confirm), Qt::LeftButton);
        // At once, before any tick could see the process gone.
        EXPECT_FALSE(app.monitor().isSuspended(pid));
        EXPECT_FALSE(journalHoldsAny());
        EXPECT_EQ(sleeper.endingSignal(), c.signal) << "the signal reached it; it is " << test::processState(pid);
    }
}

// A process of root whose main thread called pthread_exit while another
// thread runs on (its leader a zombie, its program and command line shown
// only by the live thread) is a program like any other: Suspend… in the
// inspector pauses it, and `zentrol stop` asks it to quit and it ends.
TEST_F(ComposedApp, ARootProcessWhoseMainThreadExitedIsSuspendedAndStoppedLikeAnyProgram)
{
    if (::geteuid() != 0) GTEST_SKIP() << "The process must be root's, and this test starts it: run the test as root.";
    if (!test::onPath("python3")) GTEST_SKIP() << "The process is a python3 program; this machine has no python3.";
    const std::string program = std::string(ZENTROL_BUNDLE_OUTPUT) + "/Helpers/zentrol";
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    test::ChildProcess lone({"python3", "-c",
                             "import ctypes, threading, time\n"
                             "threading.Thread(target=time.sleep, args=(600,)).start()\n"
                             "ctypes.CDLL(None).pthread_exit(None)\n"});
    ASSERT_TRUE(lone.started());
    const pid_t pid = lone.pid();
    ASSERT_TRUE(test::waitFor(lone, [&] { return threadStates(pid) == "ZS"; })) << threadStates(pid);
    const auto identity = LiveProcessIdentity::read(pid);
    ASSERT_TRUE(identity) << "a live process, on its other thread";
    EXPECT_TRUE(identity->path) << "its program, read through the live thread";
    EXPECT_FALSE(identity->kernelThread);

    test::LaunchedApp launched;
    ASSERT_TRUE(launched.launch());
    ZentrolApp& app = *launched.app;
    ASSERT_TRUE(showProcesses(app));
    ASSERT_TRUE(test::waitUntil([&] { return listShows(app, pid); }, 30000));
    EXPECT_EQ(app.monitor().row(pid)->sample.path, identity->path);
    InspectorView* inspector = inspectListed(app, pid);
    ASSERT_TRUE(inspector);
    ASSERT_TRUE(suspendFromTheInspector(app, *inspector, pid));
    EXPECT_EQ(threadStates(pid), "ZT");

    // The command, suspended as it is.
    ToolRequest request;
    request.path = program;
    request.arguments = {"stop", std::to_string(pid), "--yes"};
    request.timeoutSeconds = 60;
    const ToolResult stopped = LinuxToolRunner::shared().run(request);
    ASSERT_EQ(stopped.status, ToolResult::Status::exited) << stopped.failureSentence("zentrol");
    EXPECT_EQ(stopped.exitCode, 0) << stopped.standardError;
    EXPECT_EQ(stopped.standardOutput, "Asked " + identity->name + " to quit.\n");
    EXPECT_EQ(lone.endingSignal(), SIGTERM) << "it is " << threadStates(pid);
    EXPECT_TRUE(test::waitUntil([&] { return !app.monitor().isSuspended(pid); }, 30000)) << "forgotten once it ended";
}

// --- A suspension that ended outside Zentrol ---------------------------------------

// The list's menu for the process, as a right click on its line opens it.
std::unique_ptr<QMenu> listMenu(ProcessListView& list, pid_t pid, QWidget* window)
{
    const auto& nodes = list.nodes();
    const auto node = std::find_if(nodes.begin(), nodes.end(), [&](const ProcessNode& n) { return n.id() == pid; });
    if (node == nodes.end()) return nullptr;
    return std::unique_ptr<QMenu>(list.makeContextMenu(*node, window));
}

// The entry of a menu (or of its Send Signal menu) with this title.
QAction* menuEntry(QMenu* menu, const QString& title)
{
    if (!menu) return nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == title) return action;
    return nullptr;
}

// A child Zentrol suspended is continued from a shell (kill -CONT): within
// ticks its row, its inspector and the journal no longer hold it as
// suspended, and once the shell stops it again, quitting Zentrol (which
// resumes what Zentrol holds suspended) leaves it stopped.
TEST_F(ComposedApp, ASuspendedChildContinuedFromOutsideIsNoLongerHeldNorResumedAtQuit)
{
    test::ChildProcess sleeper({"sleep", "600"});
    ASSERT_TRUE(sleeper.started());
    const pid_t pid = sleeper.pid();
    test::LaunchedApp launched;
    ASSERT_TRUE(launched.launch());
    ZentrolApp& app = *launched.app;
    ProcessListView* list = showProcesses(app);
    ASSERT_TRUE(list);
    MainWindow* window = mainWindow(app);
    ASSERT_TRUE(test::waitUntil([&] { return listShows(app, pid); }, 30000));
    InspectorView* inspector = inspectListed(app, pid);
    ASSERT_TRUE(inspector);
    ASSERT_TRUE(suspendFromTheInspector(app, *inspector, pid));
    ASSERT_TRUE(journalHoldsAny());
    ASSERT_TRUE(menuEntry(listMenu(*list, pid, window).get(), QStringLiteral("Resume")));

    // A shell continues it.
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    ASSERT_TRUE(test::waitFor(sleeper, [&] { return test::runsOrSleeps(pid); }));
    EXPECT_TRUE(test::waitUntil([&] { return !app.monitor().isSuspended(pid); }, 30000))
        << "it runs, and is still shown suspended";
    EXPECT_FALSE(journalHoldsAny()) << "it runs, and is still journalled";
    const auto menu = listMenu(*list, pid, window);
    EXPECT_FALSE(menuEntry(menu.get(), QStringLiteral("Resume")));
    EXPECT_TRUE(menuEntry(menu.get(), QStringLiteral("Suspend\u2026")));
    EXPECT_TRUE(test::waitUntil([&] {
        ProcessDetailView* detail = inspector->processDetail();
        return detail && detail->findChild<QAbstractButton*>("suspend") && !detail->findChild<QAbstractButton*>("resume");
    })) << "the inspector still offers Resume";

    // The shell stops it again, of its own accord: not Zentrol's to resume.
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    ASSERT_TRUE(test::waitFor(sleeper, [&] { return test::processState(pid) == 'T'; }));
    ASSERT_TRUE(refreshNow(app));
    EXPECT_FALSE(app.monitor().isSuspended(pid));
    // What quitting the app does.
    EXPECT_TRUE(app.monitor().resumeAllSuspended().empty());
    ::usleep(100'000);
    EXPECT_EQ(test::processState(pid), 'T') << "Zentrol resumed a process it no longer held suspended";
}

// What the Left alone list of Optimize says of `name`: the reason on its
// line, once the scan `button` starts has reported and the list is open;
// empty when the list holds no line for it.
QString leftAloneReason(ZentrolApp& app, MainWindow* window, const QString& button, const QString& name)
{
    // The view rebuilds as the monitor's holds change, and a rebuilt
    // button shows at the next turn of the event loop.
    HalvoraButton* scan = nullptr;
    test::waitUntil([&] {
        for (auto* b : window->findChildren<HalvoraButton*>())
            if (b->isVisible() && b->text() == button) scan = b;
        return scan != nullptr;
    }, 30000);
    if (!scan) {
        ADD_FAILURE() << "no " << button.toStdString() << " in Optimize";
        return {};
    }
    QTest::mouseClick(scan, Qt::LeftButton, {}, scan->rect().center());
    if (!test::waitUntil([&] { return app.optimize().phase().kind == OptimizeService::PhaseKind::ready; }, 60000)) {
        ADD_FAILURE() << "the scan never reported";
        return {};
    }
    QString reason;
    test::waitUntil([&] {
        for (auto* toggle : window->findChildren<DisclosureButton*>())
            if (toggle->isVisible() && toggle->text().startsWith("Left alone") && !toggle->isChecked())
                QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
        const auto labels = window->findChildren<HalvoraLabel*>();
        for (auto* named : labels) {
            if (!named->isVisible() || named->text() != name) continue;
            const int line = named->mapTo(window, named->rect().center()).y();
            for (auto* said : labels)
                if (said->isVisible() && said->text().startsWith(QStringLiteral("· ")) &&
                    said->mapTo(window, said->rect().center()).y() == line)
                    reason = said->text();
        }
        return !reason.isEmpty();
    }, 30000);
    return reason;
}

constexpr const char* pausedAppVariable = "ZENTROL_PAUSED_APP";

// An app Zentrol suspended from its inspector is left alone by Optimize's
// scan as already paused; once a shell continues it (kill -CONT) and a tick
// has seen it run, the next scan weighs it as any app again. Optimize weighs
// only apps (a window of their own) of the user, and root's processes all
// count as the system's: the test runs again as nobody on a display of its own.
TEST_F(ComposedApp, OptimizeLeavesAnAppAloneAsPausedOnlyWhileItIsSuspended)
{
    if (const char* program = std::getenv(pausedAppVariable)) {
        storeBeforeLaunch([](PlistSettingsStore& settings) {
            (void)settings.set(OptimizeService::idleAppBytesKey, PlistValue::integer(64ll << 20));
        });
        test::ChildProcess paused({program, "Paused", "600", "400", "shown", "128"});
        ASSERT_TRUE(paused.started());
        const pid_t pid = paused.pid();
        test::LaunchedApp launched;
        ASSERT_TRUE(launched.launch());
        ZentrolApp& app = *launched.app;
        ASSERT_TRUE(showProcesses(app));
        MainWindow* window = mainWindow(app);
        ASSERT_TRUE(test::waitUntil([&] {
            const ProcessRow* row = app.monitor().row(pid);
            return row && row->memoryBytes().value_or(0) >= (64ull << 20) && app.monitor().runningApps().contains(pid) &&
                   listShows(app, pid);
        }, 30000)) << "the app, its window and its memory";
        InspectorView* inspector = inspectListed(app, pid);
        ASSERT_TRUE(inspector);
        ASSERT_TRUE(suspendFromTheInspector(app, *inspector, pid));

        app.navigation().setSection(ZentrolSection::optimize);
        QCoreApplication::processEvents();
        EXPECT_EQ(leftAloneReason(app, window, QStringLiteral("Scan"), QStringLiteral("Paused")).toStdString(),
                  "· already paused");

        // A shell continues it.
        ASSERT_EQ(::kill(pid, SIGCONT), 0);
        ASSERT_TRUE(test::waitFor(paused, [&] { return test::runsOrSleeps(pid); }));
        ASSERT_TRUE(test::waitUntil([&] { return !app.monitor().isSuspended(pid); }, 30000))
            << "it runs, and is still held suspended";
        EXPECT_EQ(leftAloneReason(app, window, QStringLiteral("Scan Again"), QStringLiteral("Paused")).toStdString(),
                  "· has a window on screen")
            << "it runs, and the scan still holds it paused";
        return;
    }
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: the test runs the app as nobody, whose apps Optimize weighs";
    if (::access(test::runuserProgram, X_OK) != 0) GTEST_SKIP() << "needs runuser to run the app as nobody";
    if (!test::onPath("Xvfb")) GTEST_SKIP() << "needs Xvfb: the app's window is what makes it an app";
    const test::PrivateXvfb display("1600x1000x24");
    ASSERT_FALSE(display.display().empty()) << "Xvfb did not start";
    const test::ReachableCopies window({ZENTROL_TEST_WINDOW});
    ASSERT_TRUE(window.made());
    // The display's clients want a runtime folder of their user's own.
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_TRUE(nobody);
    const test::TempDir runtime("/tmp");
    ASSERT_EQ(::chown(runtime.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const ToolResult result = test::runCurrentTestAs(
        "nobody", {std::string(pausedAppVariable) + "=" + window.file(ZENTROL_TEST_WINDOW), "DISPLAY=" + display.display(),
                   "XDG_RUNTIME_DIR=" + runtime.path(), "QT_QPA_PLATFORM=xcb", "PATH=/usr/bin:/bin"});
    EXPECT_EQ(result.exitCode, 0) << "as nobody:\n" << result.standardOutput << result.standardError;
}

// --- A process its tracer holds ----------------------------------------------------

// A child that a tracer holds, as a debugger does, asked to quit from the
// list: the question names the tracer and says the child acts on SIGTERM
// only once it lets go; SIGTERM alone is sent, and once let go the child
// ends. One Zentrol suspended stays suspended in its row and the journal
// while held and after, as the question says, until it is resumed: then it
// acts on the signal.
TEST_F(ComposedApp, ATracedChildAskedToQuitIsToldItsTracerAndActsOnTheSignalOnceLetGo)
{
    test::LaunchedApp launched;
    ASSERT_TRUE(launched.launch());
    ZentrolApp& app = *launched.app;
    ProcessListView* list = showProcesses(app);
    ASSERT_TRUE(list);
    MainWindow* window = mainWindow(app);
    const auto choose = [&](pid_t pid, const QString& title) {
        const auto menu = listMenu(*list, pid, window);
        QAction* entry = menuEntry(menu.get(), title);
        ASSERT_TRUE(entry && entry->isEnabled()) << title.toStdString();
        entry->trigger();
    };
    const QString question = QStringLiteral("Quit \u201Csleep\u201D?");
    const QString sends = QStringLiteral("Zentrol sends SIGTERM to PID %1, asking it to exit cleanly.");

    for (const bool suspendedFirst : {false, true}) {
        SCOPED_TRACE(suspendedFirst ? "suspended by Zentrol, then traced" : "traced while it slept");
        test::ChildProcess sleeper({"sleep", "600"});
        ASSERT_TRUE(sleeper.started());
        const pid_t pid = sleeper.pid();
        ASSERT_TRUE(test::waitUntil([&] { return listShows(app, pid); }, 30000));
        if (suspendedFirst) {
            InspectorView* inspector = inspectListed(app, pid);
            ASSERT_TRUE(inspector);
            ASSERT_TRUE(suspendFromTheInspector(app, *inspector, pid));
        }
        test::TracerHold tracer(pid);
        if (!tracer.holds()) GTEST_SKIP() << "This machine lets no process trace another here (ptrace was refused).";
        ASSERT_TRUE(test::waitFor(sleeper, [&] { return test::processState(pid) == 't'; }));
        ASSERT_TRUE(refreshNow(app));
        EXPECT_EQ(app.monitor().isSuspended(pid), suspendedFirst) << "a tracer's hold is no run of its own";

        ASSERT_NO_FATAL_FAILURE(choose(pid, QStringLiteral("Quit\u2026")));
        ConfirmationAlert* asked = nullptr;
        ASSERT_TRUE(test::waitUntil([&] { return (asked = shownConfirmation(question)); }, 30000));
        const QString held =
            suspendedFirst
                ? QStringLiteral(" It is suspended and held by a debugger (PID %1): it acts on SIGTERM only once the "
                                 "debugger lets it go and it is resumed.")
                : QStringLiteral(" It is held by a debugger (PID %1): it acts on SIGTERM only once the debugger lets "
                                 "it go.");
        EXPECT_EQ(asked->message(), sends.arg(pid) + held.arg(tracer.pid()));
        renderInAppearances(asked, suspendedFirst ? "confirmation-quit-traced-suspended" : "confirmation-quit-traced");
        QTest::mouseClick(drawnButton(asked, QStringLiteral("Quit")), Qt::LeftButton);
        EXPECT_TRUE(test::waitUntil([&] { return shownConfirmation() == nullptr; }));
        EXPECT_TRUE(test::isPending(pid, SIGTERM)) << "the signal waits for the tracer";
        EXPECT_FALSE(test::isPending(pid, SIGCONT)) << "SIGCONT was sent to a traced process";
        EXPECT_EQ(test::processState(pid), 't');
        EXPECT_EQ(app.monitor().isSuspended(pid), suspendedFirst);
        EXPECT_EQ(journalHoldsAny(), suspendedFirst);

        ASSERT_TRUE(tracer.letGo());
        if (!suspendedFirst) {
            EXPECT_EQ(sleeper.endingSignal(), SIGTERM) << "it is " << test::processState(pid);
            continue;
        }
        // Its own stop holds: still Zentrol's suspension, in its row and the journal.
        ASSERT_TRUE(test::waitFor(sleeper, [&] { return test::processState(pid) == 'T'; }));
        ASSERT_TRUE(refreshNow(app));
        EXPECT_TRUE(app.monitor().isSuspended(pid));
        EXPECT_TRUE(journalHoldsAny());
        ASSERT_NO_FATAL_FAILURE(choose(pid, QStringLiteral("Resume")));
        const QString resume = QStringLiteral("Resume \u201Csleep\u201D?");
        ASSERT_TRUE(test::waitUntil([&] { return (asked = shownConfirmation(resume)); }, 30000));
        QTest::mouseClick(drawnButton(asked, QStringLiteral("Resume")), Qt::LeftButton);
        EXPECT_EQ(sleeper.endingSignal(), SIGTERM) << "it is " << test::processState(pid);
        EXPECT_TRUE(test::waitUntil([&] { return !app.monitor().isSuspended(pid) && !journalHoldsAny(); }, 30000));
    }
}

// --- The operating system's own processes --------------------------------------------

// kthreadd and a kernel thread it started are part of the operating system
// on every surface: the list's menu and the inspector offer Suspend…,
// Quit…, Force Quit… and Send Signal disabled with one sentence, the
// palette's quit asks nothing and says it, and the thread runs on as it was.
TEST_F(ComposedApp, KernelThreadsArePartOfTheOperatingSystemOnEverySurface)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "Only root could signal a kernel thread at all: run the test as root to see that Zentrol "
                        "offers nothing even then.";
    test::LaunchedApp launched;
    ASSERT_TRUE(launched.launch());
    ZentrolApp& app = *launched.app;
    ProcessListView* list = showProcesses(app);
    ASSERT_TRUE(list);
    MainWindow* window = mainWindow(app);
    // A thread whose name is its own alone: a worker's follows its work.
    pid_t thread = 0;
    ASSERT_TRUE(test::waitUntil([&] {
        std::map<std::string, int> named;
        for (const ProcessRow& row : app.monitor().rows()) ++named[row.sample.name];
        for (const ProcessRow& row : app.monitor().rows())
            if (row.sample.ppid == 2 && row.sample.kernelThread && named[row.sample.name] == 1 &&
                !row.sample.name.starts_with("kworker"))
                thread = row.sample.pid;
        return thread > 0 && listShows(app, 2) && listShows(app, thread);
    }, 30000)) << "no kernel thread listed";

    for (const pid_t pid : {pid_t(2), thread}) {
        const ProcessRow row = *app.monitor().row(pid);
        SCOPED_TRACE(row.sample.name);
        ASSERT_TRUE(row.sample.kernelThread);
        const QString sentence = QString::fromStdString(row.sample.name) + " is part of the operating system.";
        const auto before = ProcStat::read(pid);
        ASSERT_TRUE(before);

        // The list's menu.
        const auto menu = listMenu(*list, pid, window);
        ASSERT_TRUE(menu);
        for (const QString& title : {QStringLiteral("Suspend\u2026"), QStringLiteral("Quit\u2026"),
                                    QStringLiteral("Force Quit\u2026"), QStringLiteral("Send Signal")}) {
            QAction* entry = menuEntry(menu.get(), title);
            ASSERT_TRUE(entry) << title.toStdString();
            EXPECT_FALSE(entry->isEnabled()) << title.toStdString();
            EXPECT_EQ(entry->toolTip(), sentence) << title.toStdString();
        }
        if (pid == 2) {
            renderInAppearances(menu.get(), "menu-kernel-thread");
            menu->close();
        }

        // The inspector, its buttons and its More › Send Signal.
        InspectorView* inspector = inspectListed(app, pid);
        ASSERT_TRUE(inspector);
        ProcessDetailView* detail = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            detail = inspector->processDetail();
            return detail && detail->row().sample.pid == pid && detail->findChild<QAbstractButton*>("quit");
        }, 30000));
        for (const char* name : {"suspend", "quit", "forceQuit"}) {
            auto* button = detail->findChild<QAbstractButton*>(name);
            ASSERT_TRUE(button) << name;
            EXPECT_FALSE(button->isEnabled()) << name;
            EXPECT_EQ(button->toolTip(), sentence) << name;
        }
        if (pid == 2) renderInAppearances(detail->findChild<QAbstractButton*>("quit")->parentWidget()->parentWidget(),
                                          "inspector-actions-kernel-thread");
        std::unique_ptr<QMenu> signalMenu(makeSendSignalMenu(detail->row(), app.monitor(), [](PendingSignal) {}, window));
        EXPECT_FALSE(signalMenu->isEnabled());
        EXPECT_EQ(signalMenu->toolTip(), sentence);

        // The palette: Return on its quit asks nothing and says why.
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        test::activate(window);
        QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
        ASSERT_TRUE(app.navigation().showPalette());
        CommandPaletteView* palette = window->palette();
        ASSERT_TRUE(palette);
        QTest::keyClicks(palette->field(), QString::fromStdString("quit " + row.sample.name));
        ASSERT_TRUE(test::waitUntil([&] {
            const auto& results = palette->results();
            const auto* first = results.empty() ? nullptr : std::get_if<PaletteAction::Process>(&results.front().action.value);
            return first && first->pid == pid;
        })) << "the palette offers to quit it";
        QTest::keyClick(palette->field(), Qt::Key_Return);
        EXPECT_EQ(shownConfirmation(QString::fromStdString("Quit \u201C" + row.sample.name + "\u201D?")), nullptr)
            << "a quit of it was asked about";
        ConfirmationAlert* refused = palette->confirmation().errorAlert();
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->message(), sentence);
        if (pid == 2) renderInAppearances(refused, "refusal-kernel-thread");
        refused->press(0);
        EXPECT_FALSE(app.navigation().showPalette());

        // Nothing reached it.
        const auto after = ProcStat::read(pid);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->startTicks, before->startTicks);
        EXPECT_NE(after->state, 'T');
        EXPECT_NE(after->state, 'Z');
    }
}

// --- An ended inspector and the parents it had --------------------------------------

// A child of a shell is opened in the inspector, ends, and a newcomer takes
// its pid: the inspector, and the one opened from its row under "Ended
// recently", show the parents it had (the shell), never the newcomer's,
// and read nothing of the newcomer.
TEST_F(ComposedApp, AnEndedInspectorShowsTheParentsItsProcessHadWhenANewcomerTakesItsPid)
{
    if (::geteuid() != 0) GTEST_SKIP() << "Handing a freed pid to a new process takes root (the kernel gives a chosen pid only to root).";
    const test::TestLock choosing("chosen-pids");
    // The shell waits for its child, then becomes another program under its
    // own pid, so it starts no process that could take the child's pid.
    test::ChildProcess shell({"sh", "-c", "sleep 600; exec sleep 601"});
    ASSERT_TRUE(shell.started());
    const pid_t parent = shell.pid();
    test::LaunchedApp launched;
    ASSERT_TRUE(launched.launch());
    ZentrolApp& app = *launched.app;
    ProcessListView* shownList = showProcesses(app);
    ASSERT_TRUE(shownList);
    ProcessListView& list = *shownList;
    MainWindow* window = mainWindow(app);
    pid_t pid = 0;
    ASSERT_TRUE(test::waitUntil([&] {
        for (const ProcessRow& row : app.monitor().rows())
            if (row.sample.ppid == parent && row.sample.name == "sleep") pid = row.sample.pid;
        return pid > 0 && listShows(app, pid);
    }, 30000));
    const Date started = *app.monitor().row(pid)->sample.startTime;
    app.navigation().setSelection(pid, started);
    app.navigation().setShowInspector(true);
    auto* inspector = qobject_cast<InspectorView*>(window->inspector());
    ASSERT_TRUE(inspector);
    const auto parents = [&] { return shownParents(*inspector); };
    const std::vector<int32_t> seen = [&] {
        std::vector<int32_t> chain;
        EXPECT_TRUE(test::waitUntil([&] {
            chain = parents();
            return !chain.empty() && chain.back() == parent;
        }, 30000)) << "the shell is its parent";
        return chain;
    }();

    ::kill(pid, SIGKILL);
    ASSERT_TRUE(test::waitUntil([&] { return !std::filesystem::exists("/proc/" + std::to_string(pid)); }))
        << "the shell reaps it";
    test::ProcessUnderPid newcomer(pid);
    if (newcomer.pid() != pid) GTEST_SKIP() << "the pid was taken by another process of the machine";
    ASSERT_TRUE(newcomerListed(app, pid)) << "the newcomer is listed";

    // The inspector that showed it live.
    ProcessDetailView* detail = inspector->processDetail();
    ASSERT_TRUE(detail);
    ASSERT_TRUE(detail->isEnded());
    EXPECT_EQ(parents(), seen) << "its own parents, not the newcomer's";
    const auto links = detail->ancestorLinks();
    ASSERT_FALSE(links.empty());
    EXPECT_NE(links.back().label.find("sh (" + std::to_string(parent) + ")"), std::string::npos) << links.back().label;
    renderInAppearances(window, "inspector-ended-parents");

    // Another process chosen, then its row under "Ended recently".
    app.navigation().setSelection(::getpid());
    ASSERT_TRUE(test::waitUntil([&] {
        const ProcessDetailView* shown = inspector->processDetail();
        return shown && shown->row().sample.pid == ::getpid();
    }));
    ASSERT_NO_FATAL_FAILURE(doubleClickEndedRow(list, pid, started));
    ASSERT_TRUE(test::waitUntil([&] {
        const ProcessDetailView* shown = inspector->processDetail();
        return shown && shown->isEnded() && shown->row().sample.pid == pid && shown->loader().loaded();
    }));
    EXPECT_EQ(parents(), seen) << "its own parents, not the newcomer's";
    EXPECT_FALSE(inspector->processDetail()->loader().facts().cpuTime.has_value()) << "nothing read of the newcomer";
    EXPECT_TRUE(test::runsOrSleeps(newcomer.pid())) << test::processState(newcomer.pid());
}

// A parent (a fork of this test) that starts a `sleep` child when told and
// reaps it only when told: until then its killed child stays a zombie, and
// its pid can be handed to a newcomer the moment it is reaped.
class UnreapingParent {
public:
    UnreapingParent()
    {
        int toParent[2], fromParent[2];
        if (::pipe2(toParent, O_CLOEXEC) != 0) return;
        if (::pipe2(fromParent, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(toParent[1]);
            ::close(fromParent[0]);
            serve(toParent[0], fromParent[1]);
        }
        ::close(toParent[0]);
        ::close(fromParent[1]);
        command_ = toParent[1];
        answer_ = fromParent[0];
    }
    ~UnreapingParent()
    {
        if (command_ >= 0) ::close(command_);  // it ends its child and itself
        if (answer_ >= 0) ::close(answer_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    UnreapingParent(const UnreapingParent&) = delete;
    UnreapingParent& operator=(const UnreapingParent&) = delete;

    pid_t pid() const { return pid_; }
    // Its new child's pid, or -1.
    pid_t startChild()
    {
        pid_t child = -1;
        if (!ask('f') || ::read(answer_, &child, sizeof child) != sizeof child) return -1;
        return child;
    }
    // Reaps the child it has; true once done.
    bool reapChild()
    {
        char done = 0;
        return ask('r') && ::read(answer_, &done, 1) == 1 && done == 'r';
    }

private:
    bool ask(char what) { return command_ >= 0 && ::write(command_, &what, 1) == 1; }
    // In the forked parent: only calls a fork of a threaded program may make.
    [[noreturn]] static void serve(int commands, int answers)
    {
        pid_t child = -1;
        char what = 0;
        while (::read(commands, &what, 1) == 1) {
            if (what == 'f') {
                child = ::fork();
                if (child == 0) {
                    sigset_t none;
                    ::sigemptyset(&none);
                    ::sigprocmask(SIG_SETMASK, &none, nullptr);
                    ::execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
                    ::_exit(127);
                }
                (void)!::write(answers, &child, sizeof child);
            } else if (what == 'r') {
                ::waitpid(child, nullptr, 0);
                child = -1;
                (void)!::write(answers, "r", 1);
            }
        }
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        ::_exit(0);
    }

    pid_t pid_ = -1;
    int command_ = -1;
    int answer_ = -1;
};

// The inspector open on a child of a parent that doesn't reap it: the child
// is killed, reaped, and its pid handed at once to a newcomer, a child of
// this test. Again and again, the sampler, the inspector and its loader
// each seeing the end first in turn (at once, after a tick saw the zombie,
// a moment later): its Parents never show the newcomer's parent, only the
// chain it had.
TEST_F(ComposedApp, AnEndedInspectorNeverShowsTheNewcomersParentsWhateverSeesTheEndFirst)
{
    if (::geteuid() != 0) GTEST_SKIP() << "Handing a freed pid to a new process takes root (the kernel gives a chosen pid only to root).";
    const test::TestLock choosing("chosen-pids");
    UnreapingParent parent;
    ASSERT_GT(parent.pid(), 0);
    // A tick a second, so that many rounds fit.
    storeBeforeLaunch([](PlistSettingsStore& settings) { (void)settings.setDouble(SettingsKeys::samplingInterval, 1); });
    test::LaunchedApp launched;
    ASSERT_TRUE(launched.launch());
    ZentrolApp& app = *launched.app;
    ASSERT_TRUE(showProcesses(app));
    MainWindow* window = mainWindow(app);
    app.navigation().setShowInspector(true);
    auto* inspector = qobject_cast<InspectorView*>(window->inspector());
    ASSERT_TRUE(inspector);
    const pid_t newcomersParent = ::getpid();

    constexpr int rounds = 10;
    int taken = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const pid_t child = parent.startChild();
        ASSERT_GT(child, 0);
        ASSERT_TRUE(test::waitUntil([&] {
            const ProcessRow* row = app.monitor().row(child);
            return row && row->sample.ppid == parent.pid() && row->sample.name == "sleep";
        }, 30000));
        app.navigation().setSelection(child, app.monitor().startTime(child));
        std::vector<int32_t> seen;
        ASSERT_TRUE(test::waitUntil([&] {
            const ProcessDetailView* detail = inspector->processDetail();
            seen = shownParents(*inspector);
            return detail && detail->row().sample.pid == child && !seen.empty() && seen.back() == parent.pid();
        }, 30000)) << "its parent is shown";

        // Whatever the inspector shows from here on is the chain it had.
        int looks = 0;
        bool said = false;
        const auto showsItsOwnParents = [&] {
            ++looks;
            const auto chain = shownParents(*inspector);
            const bool own = chain.empty() || chain == seen;
            if (!own && !said)
                ADD_FAILURE() << "look " << looks << ": the parents end in " << chain.back()
                              << (chain.back() == newcomersParent ? ", the newcomer's parent" : "");
            said = said || !own;
            return own;
        };
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        ASSERT_TRUE(test::waitUntil([&] { return test::processState(child) == 'Z'; }));
        switch (round % 3) {
        case 0: break;  // reaped at once: the sampler may see the newcomer first
        case 1: {       // a tick sees the zombie first: the process has ended
            const auto seenAt = app.monitor().lastUpdated();
            ASSERT_TRUE(test::waitUntil([&] { return app.monitor().lastUpdated() != seenAt && showsItsOwnParents(); }, 30000));
            break;
        }
        default:  // a moment's events, as they come
            QTest::qWait(40 * round);
            break;
        }
        ASSERT_TRUE(parent.reapChild());
        test::ProcessUnderPid newcomer(child);
        if (newcomer.pid() != child) continue;  // another process of the machine took it first
        ++taken;
        ASSERT_TRUE(test::waitUntil([&] {
            const ProcessRow* row = app.monitor().row(child);
            const ProcessDetailView* detail = inspector->processDetail();
            const bool ended = detail && detail->isEnded();
            return showsItsOwnParents() && row && row->sample.name == "tail" && ended;
        }, 30000)) << "the newcomer is listed and the inspector shows its process ended";
        // Another tick under the ended inspector.
        const auto seenAt = app.monitor().lastUpdated();
        ASSERT_TRUE(test::waitUntil([&] { return app.monitor().lastUpdated() != seenAt && showsItsOwnParents(); }, 30000));
        EXPECT_EQ(shownParents(*inspector), seen);
        EXPECT_TRUE(test::runsOrSleeps(child)) << "the newcomer is " << test::processState(child);
    }
    if (taken == 0) GTEST_SKIP() << "other processes of the machine took every freed pid first";
}

// --- A Ports row's Stop… through a refresh ---------------------------------------------

// Where a widget was drawn last, in its window: where the user sees it and clicks.
class DrawnPlace : public QObject {
public:
    explicit DrawnPlace(QWidget* widget) : widget_(widget)
    {
        widget->installEventFilter(this);
        widget->update();
    }
    std::optional<QPoint> centre() const { return centre_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget_ && event->type() == QEvent::Paint)
            centre_ = widget_->mapTo(widget_->window(), widget_->rect().center());
        return false;
    }

private:
    QPointer<QWidget> widget_;
    std::optional<QPoint> centre_;
};

// Ten loopback ports that share four leading digits, with none other of
// them (the prefix alone, say 2731, and 27310 to 27319) in use: that
// prefix typed in the Ports search shows these alone, whatever else the
// machine's other tests listen on. Their test locks are held meanwhile.
struct PortBlock {
    std::string prefix;
    std::vector<std::unique_ptr<test::TestLock>> locks;

    uint16_t port(int i) const { return static_cast<uint16_t>(std::stoi(prefix) * 10 + i); }

    static std::optional<PortBlock> take()
    {
        const auto bindable = [](uint16_t port) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const int on = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            ::close(fd);
            return free;
        };
        // Above the ports test::freePort() hands out (20000 to 28999), below the fixed ones near 30000.
        for (int i = 0; i < 200; ++i) {
            const int prefix = 2900 + (::getpid() + i * 7) % 200;
            PortBlock block{std::to_string(prefix), {}};
            bool free = true;
            for (int port = prefix * 10 - 1; port <= prefix * 10 + 9 && free; ++port) {
                const auto p = static_cast<uint16_t>(port < prefix * 10 ? prefix : port);
                auto lock = test::TestLock::tryTake(test::PortLock::name(p));
                free = lock && bindable(p);
                if (free) block.locks.push_back(std::move(lock));
            }
            if (free) return block;
        }
        return std::nullopt;
    }
};

std::unique_ptr<test::ChildProcess> pythonListener(uint16_t port)
{
    auto server = std::make_unique<test::ChildProcess>(
        std::vector<std::string>{"python3", "-m", "http.server", std::to_string(port), "--bind", "127.0.0.1"});
    const pid_t pid = server->pid();
    const bool listening = test::waitFor(*server, [&] {
        for (const auto& s : ListeningSocketReader::ofProcess(pid, "", false))
            if (s.port == port) return true;
        return false;
    });
    return listening ? std::move(server) : nullptr;
}

// The Ports list, searched down to three servers of the test's own, is
// refreshed while listeners above a row come and go; a click on the row's
// Stop… where it is drawn reaches the app just after the list laid itself
// out anew (before anything else is handled, as on a busy machine): each
// question names that row's pid. Through a refresh under the open question,
// confirming ends that server alone.
TEST_F(ComposedApp, APortsRowsStopAsksAboutItsOwnProcessWhileListenersAboveItComeAndGo)
{
    if (!test::onPath("python3")) GTEST_SKIP() << "The listeners are python3 servers; this machine has no python3.";
    auto block = PortBlock::take();
    ASSERT_TRUE(block) << "no block of free loopback ports";
    auto target = pythonListener(block->port(3));
    ASSERT_TRUE(target);
    const pid_t pid = target->pid();

    test::LaunchedApp launched;
    ASSERT_TRUE(launched.launch());
    ZentrolApp& app = *launched.app;
    app.navigation().setSection(ZentrolSection::ports);
    MainWindow* window = activeMainWindow(app);
    ASSERT_TRUE(window);
    auto* view = qobject_cast<PortsView*>(window->sectionView());
    ASSERT_TRUE(view);
    auto* search = view->findChild<QLineEdit*>();
    ASSERT_TRUE(search);
    search->setFocus();
    QTest::keyClicks(search, QString::fromStdString(block->prefix));
    const auto rowOf = [&](pid_t of) -> PortRowView* {
        for (PortRowView* row : view->rows())
            if (row->socket().pid == of) return row;
        return nullptr;
    };
    // A scan taken now, as the section's own every five seconds.
    const auto scanned = [&] {
        bool done = false;
        PortScanner::shared().scan(app.monitor(), [&] { done = true; });
        return test::waitUntil([&] { return done; }, 30000);
    };
    ASSERT_TRUE(test::waitUntil([&] { return (refreshNow(app) && scanned() && rowOf(pid)); }, 60000));
    PortRowView* row = rowOf(pid);
    auto* stop = row->findChild<HalvoraButton*>();
    ASSERT_TRUE(stop);
    const DrawnPlace drawn(stop);
    ASSERT_TRUE(test::waitUntil([&] { return drawn.centre().has_value(); }));
    const QString asksAbout = QStringLiteral("PID %1,").arg(pid);

    std::unique_ptr<test::ChildProcess> above[2];
    int moved = 0;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        // A listener above it comes or goes, and the monitor sees it.
        auto& listener = above[round % 2];
        if (listener) listener.reset();
        else {
            listener = pythonListener(block->port(1 + round % 2));
            ASSERT_TRUE(listener);
        }
        ASSERT_TRUE(refreshNow(app));
        // The click is on its way as the next refresh lays the list out.
        const QPoint before = stop->mapTo(window, stop->rect().center());
        bool clicked = false;
        QMetaObject::Connection once;
        once = QObject::connect(&PortScanner::shared(), &PortScanner::changed, view, [&] {
            QObject::disconnect(once);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            if (stop->mapTo(window, stop->rect().center()) != before) ++moved;
            ASSERT_TRUE(drawn.centre());
            // Through the window, as a click on the screen: it goes to what lies there now.
            QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, *drawn.centre());
            clicked = true;
        });
        ASSERT_TRUE(scanned());
        QObject::disconnect(once);
        if (!clicked) continue;  // the section's own scan had shown it already
        ConfirmationAlert* asked = view->stopConfirmation().dialog();
        ASSERT_TRUE(asked) << "the click reached no Stop\u2026";
        EXPECT_TRUE(asked->message().contains(asksAbout)) << asked->title().toStdString() << " "
                                                          << asked->message().toStdString();
        view->stopConfirmation().cancel();
    }
    EXPECT_GT(moved, 0) << "the row never moved under the click";

    // Asked again, a refresh under the open question, then Quit.
    QTest::mouseClick(stop, Qt::LeftButton);
    ConfirmationAlert* asked = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (asked = view->stopConfirmation().dialog()); }));
    EXPECT_TRUE(asked->message().contains(asksAbout)) << asked->message().toStdString();
    auto& listener = above[0];
    if (listener) listener.reset();
    else listener = pythonListener(block->port(1));
    ASSERT_TRUE(refreshNow(app) && scanned());
    ASSERT_EQ(view->stopConfirmation().dialog(), asked);
    QTest::mouseClick(drawnButton(asked, QStringLiteral("Quit")), Qt::LeftButton);
    EXPECT_EQ(target->endingSignal(), SIGTERM);
    for (const auto& other : above) {
        if (!other) continue;
        EXPECT_TRUE(test::runsOrSleeps(other->pid())) << "another row's server, " << test::processState(other->pid());
    }
}


QStringList shownTitles(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator()) out << a->text();
    return out;
}

// The menu a click on a line's actions button opens, wherever it opens.
QMenu* openedMenu()
{
    QMenu* found = nullptr;
    test::waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible()) found = menu;
        return found != nullptr;
    });
    return found;
}

// The CPU tile's "using the most" lines and the process list offer the same
// reveal under one name, the one of this platform's file manager.
TEST_F(ComposedApp, TheOverviewsLineMenuAndTheProcessListNameTheRevealAlike)
{
    test::LaunchedApp launched;
    ASSERT_TRUE(launched.launch());
    ZentrolApp& app = *launched.app;
    MainWindow* window = activeMainWindow(app, QSize(1180, 760));
    ASSERT_TRUE(window);
    app.navigation().setSection(ZentrolSection::overview);
    auto* overview = window->findChild<OverviewView*>();
    ASSERT_TRUE(overview);
    OverviewTile* cpu = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (OverviewTile* tile : window->findChildren<OverviewTile*>())
            if (tile->isVisible() && tile->reading().kind == TileKind::cpu) cpu = tile;
        return cpu != nullptr;
    }));
    QTest::mouseClick(cpu, Qt::LeftButton, {}, cpu->rect().center());
    // A line whose process has a file to reveal, once the list is measured.
    UsageActionRow* line = nullptr;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            for (UsageActionRow* row : window->findChildren<UsageActionRow*>())
                if (row->isVisible() && row->revealPath()) line = row;
            return line != nullptr;
        },
        30000))
        << "no line to reveal";
    auto* actions = line->findChild<HudButton*>();
    ASSERT_TRUE(actions);
    QTest::mouseClick(actions, Qt::LeftButton, {}, actions->rect().center());
    QMenu* lineMenu = openedMenu();
    ASSERT_TRUE(lineMenu);
    const QStringList offered = shownTitles(lineMenu);
    lineMenu->close();
    EXPECT_TRUE(offered.contains(QStringLiteral("Reveal in File Manager"))) << offered.join(" | ").toStdString();
    for (const QString& title : offered) EXPECT_FALSE(title.contains(QStringLiteral("Finder"))) << title.toStdString();

    app.navigation().setSection(ZentrolSection::processes);
    auto* processes = qobject_cast<ProcessesSection*>(window->sectionView());
    ASSERT_TRUE(processes);
    ASSERT_TRUE(test::waitUntil([&] { return !processes->list().nodes().empty(); }));
    QStringList listed;
    for (const auto& node : processes->list().nodes()) {
        QMenu* menu = processes->list().makeContextMenu(node, window);
        if (!menu) continue;
        listed = shownTitles(menu);
        delete menu;
        if (listed.contains(QStringLiteral("Reveal in File Manager"))) break;
    }
    EXPECT_TRUE(listed.contains(QStringLiteral("Reveal in File Manager"))) << listed.join(" | ").toStdString();
}

// History › Clear History empties the file; the next recorded sample starts
// it again, and the open pane says what it holds then, not what it held.
TEST_F(ComposedApp, AfterClearingHistoryThePaneSaysWhatTheFileHolds)
{
    test::LaunchedApp launched;
    ASSERT_TRUE(launched.launch());
    ZentrolApp& app = *launched.app;
    const std::string file = ZentrolPaths::timelineFile();
    const auto size = [&]() -> uintmax_t {
        std::error_code error;
        const auto bytes = std::filesystem::file_size(file, error);
        return error ? 0 : bytes;
    };
    // Two samples or more, so the history started afresh is the smaller.
    ASSERT_TRUE(test::waitUntil([&] { return size() > 0; }, 60000)) << "nothing recorded at " << file;
    const uintmax_t first = size();
    ASSERT_TRUE(test::waitUntil([&] { return size() > first; }, 60000)) << "one sample only";
    app.windows().openSettings();
    auto* settings = qobject_cast<SettingsWindow*>(app.windows().window(AppWindows::settingsID));
    ASSERT_TRUE(settings);
    test::activate(settings);
    settings->select(SettingsWindow::Tab::history);
    auto* pane = settings->findChild<HistorySettingsView*>();
    ASSERT_TRUE(pane);
    const auto onDisk = [&] { return QLocale().formattedDataSize(static_cast<qint64>(size()), 1, QLocale::DataSizeSIFormat); };
    ASSERT_TRUE(test::waitUntil([&] { return pane->onDiskText() == onDisk(); })) << pane->onDiskText().toStdString();

    HalvoraButton* clear = nullptr;
    for (HalvoraButton* button : pane->findChildren<HalvoraButton*>())
        if (button->text() == QStringLiteral("Clear History\u2026")) clear = button;
    ASSERT_TRUE(clear);
    const uintmax_t before = size();
    bool answered = false;
    QTimer::singleShot(0, [&] {
        if (ConfirmationAlert* alert = test::openAlert()) answered = test::clickAlertButton(alert, QStringLiteral("Clear History"));
    });
    clear->click();
    ASSERT_TRUE(answered);

    // Erased, then started again by the next sample.
    ASSERT_TRUE(test::waitUntil([&] { return size() > 0 && size() < before; }, 60000))
        << "the history did not start again";
    EXPECT_TRUE(test::waitUntil([&] { return pane->onDiskText() == onDisk(); }, 30000))
        << "the pane says " << pane->onDiskText().toStdString() << " while the file holds " << onDisk().toStdString();
    // The pane follows the history tick by tick: its start, as its size.
    EXPECT_TRUE(test::waitUntil([&] { return pane->sinceText().has_value(); }, 30000)) << "the new history has a start";
}

}  // namespace
}  // namespace zentrol

// The whole application object in this process, sampling this machine, driven
// as its user drives it: keys in the main window, links handed over the
// single-instance channel, the global palette shortcut, a click on an alert's
// notification (from a stand-in notification service on a private bus). Each
// test has a home of its own (ZENTROL_HOME). Set ZENTROL_UI_SNAPSHOT_DIR to
// keep the images of the Kind column, the floating palette and the
// inspector's Network section.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileDialog>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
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
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "Zentrol/Alerts/AlertNotifier.h"
#include "Zentrol/App/AppInstance.h"
#include "Zentrol/App/ZentrolApp.h"
#include "Zentrol/App/ZentrolOnboarding.h"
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
#include "Zentrol/Network/NetworkContributorLists.h"
#include "Zentrol/ProcessList/FilterFactsProvider.h"
#include "Zentrol/ProcessList/FloatingPalette.h"
#include "Zentrol/ProcessList/ExitedBanner.h"
#include "Zentrol/ProcessList/ProcessColumnStore.h"
#include "Zentrol/ProcessList/ProcessKindProvider.h"
#include "Zentrol/ProcessList/ProcessListHeader.h"
#include "Zentrol/ProcessList/ProcessListState.h"
#include "Zentrol/ProcessList/ProcessListView.h"
#include "Zentrol/ProcessList/ProcessSearchSupport.h"
#include "Zentrol/ProcessList/ProcessesSection.h"
#include "core/alerts/AlertFiring.h"
#include "core/common/ZentrolPaths.h"
#include "core/history/TimelineStore.h"
#include "core/system/DisplayUnits.h"
#include "halvora/HalvoraThemeStore.h"
#include "platform/linux/PlistSettingsStore.h"
#include "platform/linux/ProcessFactsReader.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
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
    for (const test::Look& look : test::looks) {
        SCOPED_TRACE(look.name);
        HalvoraThemeStore::shared().setMode(look.dark ? HalvoraAppearanceMode::dark : HalvoraAppearanceMode::light);
        QCoreApplication::processEvents();
        const QImage image = test::render(widget, look.ratio);
        EXPECT_FALSE(image.isNull());
        test::saveSnapshot(image, QString::fromStdString(name + "-" + look.name + ".png"));
    }
    HalvoraThemeStore::shared().setMode(HalvoraAppearanceMode::system);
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

CommandPaletteView* floatingPaletteView()
{
    QWidget* panel = FloatingPalette::shared().panel();
    return panel ? panel->findChild<CommandPaletteView*>() : nullptr;
}

// --- The in-window palette and the search field ---------------------------------

TEST_F(ComposedApp, CtrlKOpensThePaletteWhoseFilterWordsFindWhatTheSearchFieldFinds)
{
    AppInstance instance;
    ASSERT_TRUE(instance.listen());
    ZentrolApp app({{}, {}, false});
    app.launch(instance);
    MainWindow* window = mainWindow(app);
    ASSERT_TRUE(window);
    test::activate(window);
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
    AppInstance instance;
    ASSERT_TRUE(instance.listen());
    ZentrolApp app({{}, {}, false});
    app.launch(instance);
    MainWindow* window = mainWindow(app);
    ASSERT_TRUE(window);
    window->resize(1000, 460);
    test::activate(window);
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
        NetworkAppsList* list = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            list = nullptr;
            for (NetworkAppsList* shown : window->findChildren<NetworkAppsList*>())
                if (shown->isVisible()) list = shown;
            return list && timeline.replayMoment() && list->lines().size() == c.rows.size();
        })) << (list ? list->lines().size() : 0) << " lines";
        std::vector<std::string> names;
        for (const auto& line : list->lines()) names.push_back(line.name.toStdString());
        EXPECT_EQ(names, c.rows);
        EXPECT_EQ(list->message().value_or(QString()).toStdString(), c.message ? c.message : "");
        QScrollArea* area = nullptr;
        for (QWidget* w = list->parentWidget(); w && !area; w = w->parentWidget()) area = qobject_cast<QScrollArea*>(w);
        ASSERT_TRUE(area);
        area->ensureWidgetVisible(list);
        QCoreApplication::processEvents();
        EXPECT_GT(area->widget()->height(), area->viewport()->height()) << "the page scrolls";
        // Each row, or the sentence, has its height on the page and is in view.
        EXPECT_GE(list->height(), c.rows.empty() ? 20 : static_cast<int>(c.rows.size()) * 28) << list->height();
        EXPECT_EQ(list->visibleRegion().boundingRect().height(), list->height());
        QTest::qWait(400);  // the page has faded in
        renderInAppearances(window, std::string("overview-network-replayed-") + (c.rows.empty() ? "nobody" : "users"));
        app.navigation().setFocusedTile(std::nullopt);
    }
    timeline.goLive();
}

// --- The File menu --------------------------------------------------------------

TEST_F(ComposedApp, TheFileMenuExportsASnapshotImageBetweenTheTwoCSVExports)
{
    AppInstance instance;
    ASSERT_TRUE(instance.listen());
    ZentrolApp app({{}, {}, false});
    app.launch(instance);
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

// A notification server as a desktop runs it, keeping what it was sent.
class StandInNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Sent {
        uint id;
        QString summary;
    };
    std::vector<Sent> sent;

public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString&, const QStringList&,
                const QVariantMap&, int)
    {
        sent.push_back({static_cast<uint>(sent.size() + 1), summary});
        return sent.back().id;
    }
    QStringList GetCapabilities() { return {"actions", "body"}; }
};

TEST_F(ComposedApp, ClickingACPUAlertOpensTheMainWindowOnTheProcessWithItsInspector)
{
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    const QString serverName = QStringLiteral("composed-notification-server");
    QDBusConnection serverBus = QDBusConnection::connectToBus(bus.address(), serverName);
    StandInNotifications server;
    ASSERT_TRUE(serverBus.registerObject("/org/freedesktop/Notifications", &server, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serverBus.registerService("org.freedesktop.Notifications"));

    test::ChildProcess busy({"sh", "-c", "exec yes > /dev/null"});
    ASSERT_TRUE(busy.started());
    AppInstance instance;
    ASSERT_TRUE(instance.listen());
    ZentrolApp::Options options{{}, {}, true};  // started at login: no window
    options.notificationBus = bus.address().toStdString();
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
        ASSERT_TRUE(serverBus.send(click));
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
    QDBusConnection::disconnectFromBus(serverName);
}

// --- The Kind column ------------------------------------------------------------

TEST_F(ComposedApp, TheKindColumnShowsEachProcessArchitectureAndSortsByIt)
{
    storeBeforeLaunch([](PlistSettingsStore& settings) {
        ProcessColumnLayout layout = ProcessColumnLayout::defaultLayout();
        layout.setVisible(ProcessColumnID::kind, true);
        (void)settings.setData(ProcessColumnLayout::defaultsKey, *layout.encodedData());
        (void)settings.setString("zentrol.sortKey", "name");
    });
    AppInstance instance;
    ASSERT_TRUE(instance.listen());
    ZentrolApp app({{}, {}, false});
    app.launch(instance);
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
    QTest::mouseClick(&header, Qt::LeftButton, {}, kindCell.center().toPoint());
    EXPECT_EQ(window->listState().sortKey(), ProcessSortKey::kind);
    EXPECT_TRUE(window->listState().ascending());
    const ProcessListState& state = window->listState();
    const std::vector<ProcessNode> nodes = state.visibleNodes(state.makeFilter());
    const ProcessSortContext context = state.sortContext(ProcessSortKey::kind);
    for (size_t i = 1; i < nodes.size(); ++i)
        EXPECT_LE(context.kindRank(nodes[i - 1].id()), context.kindRank(nodes[i].id())) << i;

    renderInAppearances(window, "processes-kind-column");

    // Leaving the Processes section lets the kinds rest.
    app.navigation().setSection(ZentrolSection::overview);
    EXPECT_FALSE(list.kindFactsNeeded());
    EXPECT_FALSE(ProcessKindProvider::shared().isRefreshing());
}

// --- The inspector's Network section --------------------------------------------

// A child of the test holding a TCP connection to `port` open and sending on it.
struct ConnectedChild {
    pid_t pid = -1;
    ConnectedChild(quint16 port, int listener)
    {
        pid = ::fork();
        if (pid != 0) return;
        ::close(listener);  // the client only, not the test's listening socket
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(1);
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
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    std::vector<QTcpSocket*> accepted;
    QObject::connect(&listener, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = listener.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
            accepted.push_back(socket);
        }
    });
    ConnectedChild child(listener.serverPort(), static_cast<int>(listener.socketDescriptor()));
    ASSERT_GT(child.pid, 0);

    AppInstance instance;
    ASSERT_TRUE(instance.listen());
    ZentrolApp app({{}, {}, false});
    app.launch(instance);
    MainWindow* window = mainWindow(app);
    ASSERT_TRUE(window);
    test::activate(window);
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

// --- An ended process ----------------------------------------------------------

TEST_F(ComposedApp, AnEndedProcessOpensInTheInspectorUnderTheExitedBanner)
{
    test::ChildProcess sleeper({"sleep", "600"});
    ASSERT_TRUE(sleeper.started());
    AppInstance instance;
    ASSERT_TRUE(instance.listen());
    ZentrolApp app({{}, {}, false});
    app.launch(instance);
    ProcessListView* shownList = showProcesses(app);
    ASSERT_TRUE(shownList);
    ProcessListView& list = *shownList;
    MainWindow* window = mainWindow(app);
    ASSERT_TRUE(test::waitUntil([&] { return listShows(app, sleeper.pid()); }));
    const Date started = *app.monitor().row(sleeper.pid())->sample.startTime;

    // It goes while Zentrol watches: the group under the live rows lists it.
    ::kill(sleeper.pid(), SIGKILL);
    ASSERT_TRUE(test::waitUntil([&] { return sleeper.exited(); }));
    const auto listedAt = [&]() -> std::optional<int> {
        const auto ended = list.listedEnded();
        for (size_t i = 0; i < ended.size(); ++i)
            if (ended[i]->pid == sleeper.pid()) return static_cast<int>(i);
        return std::nullopt;
    };
    ASSERT_TRUE(test::waitUntil([&] { return listedAt().has_value(); }, 30000));

    // The user scrolls down to the group, opens it and double-clicks the row.
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    if (!list.endedExpanded()) {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.endedHeaderRect().center().toPoint());
        ASSERT_TRUE(list.endedExpanded());
        list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(listedAt());
    const QPoint row = list.endedRowRect(*listedAt()).center().toPoint();
    ASSERT_TRUE(list.viewport()->rect().contains(row));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, row);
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
    test::expectExitedBannerTexts(*banner, *ended);
    renderInAppearances(window, "inspector-ended-process");
}

}  // namespace
}  // namespace zentrol

#include "ComposedAppTests.moc"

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
#include "Zentrol/Inspector/InspectorKit.h"
#include "Zentrol/Inspector/InspectorView.h"
#include "Zentrol/Inspector/ProcessDetailView.h"
#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/Live/GlobalShortcuts.h"
#include "Zentrol/Live/ProcessMonitor.h"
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
#include "Zentrol/ProcessList/ProcessRowPainter.h"
#include "Zentrol/ProcessList/ProcessSearchSupport.h"
#include "Zentrol/ProcessList/ProcessesSection.h"
#include "core/alerts/AlertFiring.h"
#include "core/common/ZentrolPaths.h"
#include "core/system/DisplayUnits.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraThemeStore.h"
#include "platform/linux/LinuxProcessReader.h"
#include "platform/linux/PlistSettingsStore.h"
#include "platform/linux/ProcessFactsReader.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MemoryTarget.h"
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

    // Clicking into the empty search field offers the filter words.
    QLineEdit* search = window->toolbar()->searchField();
    search->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(window->searchSupport());
    EXPECT_TRUE(window->searchSupport()->isOffering());
    renderInAppearances(window->searchSupport()->completer().popup(), "search-suggestions");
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

// --- Memory changed under a sleeping process ------------------------------------

// Another process writes into a sleeping child's memory (as a debugger does),
// then truncates the file whose pages those writes copied, which drops the
// copies: neither runs the child, and each change shows in the list's Memory
// column and in the inspector's Memory chart within two ticks.
TEST_F(ComposedApp, MemoryChangedUnderASleepingProcessShowsInTheListAndTheInspectorWithinTwoTicks)
{
    test::MemoryTarget target(64);
    ASSERT_TRUE(target.started() && target.waiting());
    AppInstance instance;
    ASSERT_TRUE(instance.listen());
    ZentrolApp app({{}, {}, false});
    app.launch(instance);
    ProcessListView* list = showProcesses(app);
    ASSERT_TRUE(list);
    ASSERT_TRUE(test::waitUntil([&] { return listShows(app, target.pid()); }, 30000));
    app.navigation().setSelection(target.pid());
    app.navigation().setShowInspector(true);
    auto* inspector = qobject_cast<InspectorView*>(mainWindow(app)->inspector());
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
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    std::vector<QTcpSocket*> accepted;
    QObject::connect(&listener, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = listener.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
            accepted.push_back(socket);
        }
    });
    AppInstance instance;
    ASSERT_TRUE(instance.listen());
    ZentrolApp app({{}, {}, false});
    app.launch(instance);
    ProcessListView* list = showProcesses(app);
    ASSERT_TRUE(list);
    int ticks = 0;
    QObject::connect(&app.monitor(), &ProcessMonitor::tickApplied, [&] { ++ticks; });
    const ProcessNetworkStore& store = app.monitor().processNetwork();
    ASSERT_TRUE(test::waitUntil([&] { return ticks >= 3 && store.lastReading(); }, 30000));

    app.navigation().setSection(ZentrolSection::ports);
    const int hiddenAt = ticks;
    ASSERT_TRUE(test::waitUntil([&] { return ticks >= hiddenAt + 2; }, 30000));
    ConnectedChild child(listener.serverPort(), static_cast<int>(listener.socketDescriptor()));
    ASSERT_GT(child.pid, 0);
    const int startedAt = ticks;
    ASSERT_TRUE(test::waitUntil([&] { return app.monitor().row(child.pid) && ticks >= startedAt + 3; }, 30000));

    app.navigation().setSection(ZentrolSection::processes);
    app.navigation().setSelection(child.pid);
    app.navigation().setShowInspector(true);
    auto* inspector = qobject_cast<InspectorView*>(mainWindow(app)->inspector());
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

// The Traffic Inspector as the app composes it: the main window's Network
// section on its Traffic Inspector tab over the app's own store, with curl
// through the real proxy, driven with the mouse and keys through the window.
// Renders to $ZENTROL_UI_SNAPSHOT_DIR at the window's default and smallest
// sizes.
#include <gtest/gtest.h>

#include <optional>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "Zentrol/App/AppInstance.h"
#include "Zentrol/App/ZentrolApp.h"
#include "Zentrol/App/ZentrolOnboarding.h"
#include "Zentrol/Common/PaintedAccessibility.h"
#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/MainWindow/MainWindow.h"
#include "Zentrol/Network/NetworkSectionView.h"
#include "Zentrol/TrafficEngine/TrafficInspectorStore.h"
#include "Zentrol/TrafficViews/BreakpointEditor.h"
#include "Zentrol/TrafficViews/FlowDetailView.h"
#include "Zentrol/TrafficViews/FlowFilterBar.h"
#include "Zentrol/TrafficViews/FlowListView.h"
#include "Zentrol/TrafficViews/FlowPresentation.h"
#include "Zentrol/TrafficViews/RepeatQuestion.h"
#include "Zentrol/TrafficViews/RuleListViews.h"
#include "Zentrol/TrafficViews/SymbolButton.h"
#include "Zentrol/TrafficViews/TrafficInspectorView.h"
#include "Zentrol/Views/HUDTheme.h"
#include "Zentrol/Views/SignalConfirmation.h"
#include "core/common/ZentrolPaths.h"
#include "core/system/DisplayUnits.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraThemeStore.h"
#include "halvora/SoftSegmented.h"
#include "platform/linux/PlistSettingsStore.h"
#include "tests/trafficviews/TrafficViewsRig.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

using Phase = TrafficInspectorStore::Phase;
using test::waitFor;

// The app, launched with its main window on the Network section's Traffic
// Inspector tab. The inspector's store is the app's shared one, which lives
// as long as the program: its home does too.
class InspectorInTheApp : public ::testing::Test {
protected:
    static void SetUpTestSuite() { home = new test::ScopedZentrolHome; }
    static void TearDownTestSuite()
    {
        delete home;
        home = nullptr;
    }

    void SetUp() override
    {
        (void)HalvoraThemeStore::shared();
        {
            // Used before: no welcome over the window.
            PlistSettingsStore used(ZentrolPaths::settingsFile());
            (void)used.setBool(OnboardingWindowHost::defaultsKey, true);
        }
        ASSERT_TRUE(instance.listen()) << instance.errorString().toStdString();
        app = std::make_unique<ZentrolApp>(ZentrolApp::Options{{}, {}, false});
        app->launch(instance);
        window = app->windows().window(AppWindows::mainID);
        ASSERT_TRUE(window);
        window->resize(MainWindow::defaultWidth, MainWindow::defaultHeight);
        test::activate(window);
        app->navigation().choose(ZentrolSection::network);
        QCoreApplication::processEvents();
        auto* section = window->findChild<NetworkSectionView*>();
        ASSERT_TRUE(section);
        const auto pickers = section->findChildren<SoftSegmented*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(pickers.size(), 1);
        const int tab = static_cast<int>(pickers[0]->options().indexOf(QString::fromUtf8(rawValue(NetworkTab::inspector).data())));
        ASSERT_GE(tab, 0);
        // No tab of that name leaves the inspector unfound, which the test asserts.
        QAbstractButton* segment = pickers[0]->segment(tab);
        if (!segment) return;
        QTest::mouseClick(segment, Qt::LeftButton);
        test::advanceClock(1);  // the picker's pill slides over
        inspector = section->findChild<TrafficInspectorView*>();
        ASSERT_TRUE(inspector);
        ASSERT_TRUE(inspector->isVisible());
        store = &TrafficInspectorStore::shared();
    }

    void TearDown() override
    {
        if (store) {
            if (store->phase() != Phase::stopped) {
                store->stop();
                waitFor([&] { return store->phase() == Phase::stopped; });
            }
            store->clearFlows();
            store->setRules({});
            store->setSelection(std::nullopt);
            store->setFilter({});
        }
        HalvoraThemeStore::shared().setMode(HalvoraAppearanceMode::system);
        app.reset();
        OnboardingWindowHost::shared().finish();
        DisplayUnits::setCurrent(units);
    }

    // Manual mode on a free port, chosen in the header as a user would.
    void chooseManualOnAFreePort()
    {
        SoftSegmented* mode = inspector->modePicker();
        QTest::mouseClick(mode->segment(static_cast<int>(mode->options().indexOf("Manual"))), Qt::LeftButton);
        ASSERT_EQ(store->mode(), CaptureMode::manual);
        test::advanceClock(1);
        QLineEdit* port = inspector->portField();
        port->setFocus();
        port->selectAll();
        QTest::keyClicks(port, QString::number(test::freePort()));
        QTest::keyClick(port, Qt::Key_Return);
        ASSERT_EQ(QString::number(store->port()), port->text());
    }

    void pressCaptureShortcut() { QTest::keyClick(window->windowHandle(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier); }

    void startCapture()
    {
        chooseManualOnAFreePort();
        pressCaptureShortcut();
        ASSERT_TRUE(waitFor([&] { return store->phase() == Phase::running; })) << store->errorMessage().value_or("");
    }

    // The window in light and dark (chosen as the user does, in the app's
    // appearance) at 1x and 2x.
    void renderLooks(const std::string& name)
    {
        for (const test::Look& look : test::looks) {
            // Without a folder to keep them, the 2x renders add only time.
            if (look.ratio > 1 && test::snapshotDir().isEmpty()) continue;
            SCOPED_TRACE(look.name);
            HalvoraThemeStore::shared().setMode(look.dark ? HalvoraAppearanceMode::dark : HalvoraAppearanceMode::light);
            QCoreApplication::processEvents();
            const QImage image = test::render(window, look.ratio);
            EXPECT_FALSE(image.isNull());
            test::saveSnapshot(image, QString::fromStdString(name + "-" + look.name + ".png"));
        }
    }

    // The point of the window over the middle of a row of the flow list.
    QPoint rowCentre(size_t row) const
    {
        FlowListView* list = inspector->flowList();
        return list->viewport()->mapTo(window, list->rowRect(row).center());
    }

    // A click on a row of the flow list: the texts its detail shows, or none
    // when no detail opened.
    std::optional<QStringList> clickedDetailTexts(size_t row)
    {
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, rowCentre(row));
        FlowDetailView* detail = inspector->detail();
        if (!detail) return std::nullopt;
        QCoreApplication::processEvents();
        QStringList facts;
        for (const QLabel* label : detail->findChildren<QLabel*>())
            if (label->isVisible()) facts << label->text();
        return facts;
    }

    // Chooses the item with that title from the menu of a row of the flow
    // list, with the mouse.
    void chooseFromMenu(size_t row, const QString& title)
    {
        QTest::mousePress(window->windowHandle(), Qt::RightButton, {}, rowCentre(row));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        EXPECT_TRUE(menu);
        if (!menu) return;
        QTest::mouseRelease(window->windowHandle(), Qt::RightButton, {}, rowCentre(row));
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == title) chosen = action;
        EXPECT_TRUE(chosen) << title.toStdString();
        if (chosen) QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        waitFor([] { return QApplication::activePopupWidget() == nullptr; });
    }

    // "Copy as cURL" from the menu of a row of the flow list: what it put on
    // the clipboard.
    std::string copiedCurl(size_t row)
    {
        QGuiApplication::clipboard()->clear();
        chooseFromMenu(row, QStringLiteral("Copy as cURL"));
        return QGuiApplication::clipboard()->text().toStdString();
    }

    // Starts capture and sends through the proxy, on `client`, a POST to the
    // origin on 127.0.0.1 whose head declares a body of 445 bytes, of which
    // 10 follow.
    void sendCutUpload(QTcpSocket& client, quint16 originPort)
    {
        startCapture();
        if (HasFatalFailure()) return;
        const std::string origin = "127.0.0.1:" + std::to_string(originPort);
        client.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(store->port()));
        ASSERT_TRUE(waitFor([&] { return client.state() == QAbstractSocket::ConnectedState; }));
        client.write(QByteArray::fromStdString("POST http://" + origin + "/upload HTTP/1.1\r\nHost: " + origin +
                                               "\r\nContent-Type: text/plain\r\nContent-Length: 445\r\n\r\n0123456789"));
    }

    // Waits until `count` flows have finished.
    bool flowsFinished(size_t count)
    {
        return waitFor([&] {
            const auto flows = store->flows().flows();
            return flows.size() >= count &&
                   std::all_of(flows.begin(), flows.end(), [](const ProxyFlow& f) { return f.state.isFinished(); });
        });
    }

    static test::ScopedZentrolHome* home;
    DisplayUnits units = DisplayUnits::current();
    AppInstance instance;
    std::unique_ptr<ZentrolApp> app;
    QWidget* window = nullptr;
    TrafficInspectorView* inspector = nullptr;
    TrafficInspectorStore* store = nullptr;
};

test::ScopedZentrolHome* InspectorInTheApp::home = nullptr;

QStringList titles(const QMenu* menu)
{
    QStringList out;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator()) out << action->text();
    return out;
}

// The fault: Return typed in the flow filter pressed the breakpoint's
// Continue, and a request held for editing went on unseen. A curl request
// through the proxy is held; Return in the filter releases nothing, the
// editor's Continue does.
TEST_F(InspectorInTheApp, ReturnInTheFilterFieldLeavesAHeldRequestHeld)
{
    test::WebServer server;
    ProxyRuleSet rules;
    rules.breakpoints = {{UUID::random(), true, "http://127.0.0.1:*/api/*", std::nullopt, true, false}};
    store->setRules(rules);
    startCapture();
    QProcess client;
    test::endWithTheTests(client);
    client.start("curl", {"-sS", "-o", "/dev/null", "-w", "%{http_code}", "-x",
                          QString("http://127.0.0.1:%1").arg(store->port()),
                          QString::fromStdString(server.url("/api/items.json"))});
    ASSERT_TRUE(waitFor([&] { return store->paused().size() == 1; })) << "the request is held";
    FlowListView* list = inspector->flowList();
    ASSERT_TRUE(waitFor([&] { return list->shown().size() == 1; }));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(0).center());
    ASSERT_TRUE(waitFor([&] { return inspector->detail() && inspector->detail()->breakpointEditor(); }));

    QLineEdit* filter = inspector->filterBar()->searchField();
    QTest::mouseClick(filter, Qt::LeftButton);
    ASSERT_TRUE(filter->hasFocus());
    QTest::keyClicks(filter, "items");
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    QTest::keyClick(window->windowHandle(), Qt::Key_Enter, Qt::KeypadModifier);
    // Long enough for a released request to come back from the origin.
    waitFor([&] { return client.state() == QProcess::NotRunning; }, 1500);
    EXPECT_EQ(store->paused().size(), 1u) << "Return in the filter released the request";
    EXPECT_EQ(client.state(), QProcess::Running);
    EXPECT_EQ(filter->text(), "items");

    BreakpointEditor* editor = inspector->detail()->breakpointEditor();
    ASSERT_TRUE(editor);
    QTest::mouseClick(editor->continueButton(), Qt::LeftButton);
    EXPECT_TRUE(store->paused().empty());
    ASSERT_TRUE(waitFor([&] { return client.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(client.readAllStandardOutput(), "200") << "the request went on";
}

// The fault: the menu opened for the row above the one clicked, and the first
// row had none, so a rule made from row 2 carried row 1's address.
TEST_F(InspectorInTheApp, RightClickOpensTheMenuOfTheRowUnderThePointer)
{
    // Three hosts, so each row's menu names its own.
    test::WebServer one("127.0.0.1"), two("127.0.0.2"), three("127.0.0.3");
    startCapture();
    for (const auto* server : {&one, &two, &three})
        test::curl(store->port(), {QString::fromStdString(server->url("/api/items.json?page=2"))});
    ASSERT_TRUE(flowsFinished(3));
    FlowListView* list = inspector->flowList();
    ASSERT_EQ(list->shown().size(), 3u);

    for (size_t row = 0; row < 3; ++row) {
        // A copy: the list replaces its rows when it refreshes under the press.
        const QString host = QString::fromStdString(list->shown()[row].target.host);
        SCOPED_TRACE(host.toStdString());
        QTest::mousePress(window->windowHandle(), Qt::RightButton, {}, rowCentre(row));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu) << "no menu on row " << row;
        EXPECT_TRUE(titles(menu).contains("Add " + host + " to SSL Proxying")) << titles(menu).join(", ").toStdString();
        EXPECT_TRUE(titles(menu).contains("Block " + host));
        QTest::mouseRelease(window->windowHandle(), Qt::RightButton, {}, rowCentre(row));
        if (row == 1) {
            QAction* breakpoint = nullptr;
            for (QAction* action : menu->actions())
                if (action->text() == "Breakpoint on This URL") breakpoint = action;
            ASSERT_TRUE(breakpoint);
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(breakpoint).center());
        } else {
            QTest::keyClick(menu, Qt::Key_Escape);
        }
        ASSERT_TRUE(waitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    }
    ASSERT_EQ(store->rules().breakpoints.size(), 1u);
    EXPECT_EQ(store->rules().breakpoints[0].url.pattern,
              "http://127.0.0.2:" + std::to_string(two.port) + "/api/items.json*");

    // Nor on the column titles.
    const QPoint titles = list->mapTo(window, QPoint(list->width() / 2, FlowListView::headerHeight / 2));
    QTest::mousePress(window->windowHandle(), Qt::RightButton, {}, titles);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    QTest::mouseRelease(window->windowHandle(), Qt::RightButton, {}, titles);

    // Below the last row nothing opens.
    QPoint below = rowCentre(2);
    below.ry() += list->rowRect(2).height() * 2;
    QTest::mousePress(window->windowHandle(), Qt::RightButton, {}, below);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    QTest::mouseRelease(window->windowHandle(), Qt::RightButton, {}, below);
}

// The fault: the button's title change took its shortcut away, so the keys
// worked once.
TEST_F(InspectorInTheApp, CommandShiftRStartsAndStopsCaptureAgainAndAgain)
{
    chooseManualOnAFreePort();
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        pressCaptureShortcut();
        ASSERT_TRUE(waitFor([&] { return store->phase() == Phase::running; })) << store->errorMessage().value_or("");
        EXPECT_EQ(inspector->captureButton()->text(), QStringLiteral("Stop"));
        pressCaptureShortcut();
        ASSERT_TRUE(waitFor([&] { return store->phase() == Phase::stopped; }));
        EXPECT_NE(inspector->captureButton()->text(), QStringLiteral("Stop"));
    }
}

// An address blocked in the tools sheet, written as it comes to mind, holds
// for every spelling curl sends through the app's proxy, by GET and by
// CONNECT, and each refusal shows in the list as blocked.
TEST_F(InspectorInTheApp, AnAddressBlockedInTheToolsHoldsForEverySpelling)
{
    test::WebServer origin("127.0.0.2");
    startCapture();
    const auto at = [&](const char* host) { return QString("http://%1:%2/").arg(host).arg(origin.port); };
    const auto get = [&](const char* host) {
        return test::curl(store->port(), {"-g", "-w", "%{http_code}", "--request-target", at(host), at(host)});
    };
    const auto connect = [&](const char* host) {
        return test::curl(store->port(), {"-g", "-w", "%{http_connect}", "-p", at(host)});
    };
    ASSERT_EQ(get("127.2"), "200");
    ASSERT_TRUE(flowsFinished(1));

    SymbolButton* tools = nullptr;
    for (auto* button : inspector->findChildren<SymbolButton*>())
        if (button->text() == "Tools") tools = button;
    ASSERT_TRUE(tools);
    QTest::mouseClick(tools, Qt::LeftButton);
    InspectorToolsView* sheet = inspector->toolsSheet();
    ASSERT_TRUE(sheet);
    SoftSegmented* tabs = sheet->picker();
    QTest::mouseClick(tabs->segment(static_cast<int>(tabs->options().indexOf("Block / Allow"))), Qt::LeftButton);
    auto* access = qobject_cast<AccessListView*>(sheet->content());
    ASSERT_TRUE(access);
    SoftSegmented* mode = access->modePicker();
    QTest::mouseClick(mode->segment(static_cast<int>(mode->options().indexOf("Block List"))), Qt::LeftButton);
    QTest::keyClicks(access->patternField(), "[::ffff:127.0.0.2]");
    QTest::mouseClick(access->addButton(), Qt::LeftButton);
    ASSERT_EQ(store->rules().accessMode, AccessListMode::blockList);
    ASSERT_EQ(store->rules().blockList.size(), 1u);

    store->clearFlows();
    for (const char* host : {"127.0.0.2", "127.2", "2130706434", "0x7f000002", "0177.0.0.2", "[::ffff:127.0.0.2]"}) {
        SCOPED_TRACE(host);
        EXPECT_EQ(get(host), "403");
        EXPECT_EQ(connect(host), "403");
    }
    ASSERT_TRUE(flowsFinished(12));
    for (const ProxyFlow& flow : store->flows().flows()) {
        SCOPED_TRACE(flow.target.authority());
        EXPECT_TRUE(flow.tags.contains(FlowTag::blocked));
        ASSERT_TRUE(flow.response);
        EXPECT_EQ(flow.response->status, 403);
    }
    EXPECT_EQ(inspector->flowList()->shown().size(), 12u);
    sheet->close();
    renderLooks("inspector-blocked-spellings");
}

// Rows follow the density chosen in Settings and name themselves to
// assistive technology.
TEST_F(InspectorInTheApp, RowsFollowTheDensityAndSayWhatTheyShow)
{
    test::WebServer server;
    startCapture();
    test::curl(store->port(), {QString::fromStdString(server.url("/"))});
    test::curl(store->port(), {QString::fromStdString(server.url("/missing.png"))});
    ASSERT_TRUE(flowsFinished(2));
    FlowListView* list = inspector->flowList();
    EXPECT_EQ(list->rowRect(0).height(), 27);

    (void)app->settings().setString(std::string(HUDAppearance::Keys::density), "compact");
    ASSERT_TRUE(waitFor([&] { return list->rowRect(0).height() == 20; }));
    EXPECT_EQ(list->rowRect(1).top(), 21);
    renderLooks("app-inspector-compact");

    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, rowCentre(1));
    ASSERT_EQ(store->selection(), list->shown()[1].id);
    const auto rows = paintedAccessibleChildren(list);
    ASSERT_EQ(rows.size(), 2u);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i]->text(QAccessible::Name).toStdString(), FlowPresentation::accessibleText(list->shown()[i]));
        EXPECT_EQ(rows[i]->state().selected, i == 1);
    }
    EXPECT_EQ(rows[1]->text(QAccessible::Name).toStdString(),
              "GET http://127.0.0.1:" + std::to_string(server.port) + "/missing.png, status 404");
}

// A python3 client of the proxy that asks for each URL on one connection
// (http.client keeps it while the origin does), then stays a while.
std::vector<std::string> pythonClient(int64_t proxyPort, const std::vector<std::string>& urls)
{
    std::string list;
    for (const auto& url : urls) list += "'" + url + "', ";
    return {"python3", "-c",
            "import http.client, sys, time\n"
            "c = http.client.HTTPConnection('127.0.0.1', " + std::to_string(proxyPort) + ")\n"
            "for url in [" + list + "]:\n"
            "    c.request('GET', url)\n"
            "    c.getresponse().read()\n"
            "    time.sleep(0.3)\n"
            "print('done', flush=True)\n"
            "time.sleep(30)\n"};
}

// An HTTP/1.1 origin that keeps its connections, on a port of its own.
std::vector<std::string> keptAliveOrigin(int port)
{
    return {"python3", "-c",
            "import http.server\n"
            "class H(http.server.BaseHTTPRequestHandler):\n"
            "    protocol_version = 'HTTP/1.1'\n"
            "    def do_GET(self):\n"
            "        body = b'{\"ok\":true}'\n"
            "        self.send_response(200)\n"
            "        self.send_header('Content-Type', 'application/json')\n"
            "        self.send_header('Content-Length', str(len(body)))\n"
            "        self.end_headers()\n"
            "        self.wfile.write(body)\n"
            "    def log_message(self, *a): pass\n"
            "http.server.ThreadingHTTPServer(('127.0.0.1', " + std::to_string(port) + "), H).serve_forever()\n"};
}

// The fault: a client was looked for 150 ms after its flow came in, when
// curl, or any client whose connection ends with its answer, had long gone,
// so the App column showed "—" for them. Each connection's client is now
// found as it connects, before it has its answer.
TEST_F(InspectorInTheApp, TheAppColumnAndTheDetailNameEveryClient)
{
    test::WebServer closing;  // HTTP/1.0: every answer ends its connection
    const int keptPort = test::freePort();
    test::ChildProcess kept(keptAliveOrigin(keptPort));
    ASSERT_TRUE(kept.started());
    ASSERT_TRUE(waitFor([&] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(keptPort));
        return socket.waitForConnected(100);
    }));
    startCapture();
    const int64_t port = store->port();
    const std::string keptURL = "http://127.0.0.1:" + std::to_string(keptPort);

    test::curl(port, {QString::fromStdString(closing.url("/"))});
    test::curl(port, {QString::fromStdString(closing.url("/api/items.json?page=2"))});
    test::ChildProcess onOneConnection(
        pythonClient(port, {keptURL + "/api/cart", keptURL + "/api/cart?again=1", keptURL + "/api/user"}));
    test::ChildProcess reconnecting(pythonClient(port, {closing.url("/styles.css"), closing.url("/missing.png")}));
    ASSERT_TRUE(onOneConnection.started() && reconnecting.started());
    ASSERT_TRUE(flowsFinished(7));

    FlowListView* list = inspector->flowList();
    ASSERT_EQ(list->shown().size(), 7u);
    // The names come a moment after the flows, never later than a batch.
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(list->shown().begin(), list->shown().end(), [](const ProxyFlow& f) { return f.pid.has_value(); });
    })) << "a flow has no client: " << [&] {
        std::string unnamed;
        for (const ProxyFlow& f : list->shown())
            if (!f.pid) unnamed += " " + f.target.path;
        return unnamed;
    }();
    const std::map<std::string, std::pair<std::string, std::optional<pid_t>>> expected{
        {"/", {"curl", std::nullopt}},
        {"/api/items.json?page=2", {"curl", std::nullopt}},
        {"/api/cart", {"python3", onOneConnection.pid()}},
        {"/api/cart?again=1", {"python3", onOneConnection.pid()}},
        {"/api/user", {"python3", onOneConnection.pid()}},
        {"/styles.css", {"python3", reconnecting.pid()}},
        {"/missing.png", {"python3", reconnecting.pid()}},
    };
    for (size_t row = 0; row < list->shown().size(); ++row) {
        const ProxyFlow& flow = list->shown()[row];
        SCOPED_TRACE(flow.target.path);
        ASSERT_TRUE(expected.contains(flow.target.path));
        const auto& [app, pid] = expected.at(flow.target.path);
        EXPECT_EQ(FlowPresentation::appText(flow), app);
        if (pid) {
            EXPECT_EQ(flow.pid, std::optional<int32_t>(*pid));
        }
    }
    renderLooks("app-inspector-clients-list");

    // The detail of a kept-alive exchange names its client with its pid.
    size_t again = 0;
    while (list->shown()[again].target.path != "/api/cart?again=1") ++again;
    const auto facts = clickedDetailTexts(again);
    ASSERT_TRUE(facts) << "no detail";
    EXPECT_TRUE(facts->contains(QString("python3 (%1)").arg(onOneConnection.pid()))) << facts->join(" | ").toStdString();
    renderLooks("app-inspector-clients-detail");
}

// An origin on 127.0.0.1 that keeps every request it takes whole and
// answers each with "ok", closing the connection; on this thread.
class RecordingOrigin {
public:
    RecordingOrigin()
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* peer = server_.nextPendingConnection()) {
                struct Request {
                    std::string bytes;
                    size_t whole = 0;  // its length, once the head is in
                };
                auto request = std::make_shared<Request>();
                QObject::connect(peer, &QTcpSocket::readyRead, peer, [this, peer, request] {
                    const QByteArray bytes = peer->readAll();
                    request->bytes.append(bytes.constData(), static_cast<size_t>(bytes.size()));
                    if (!request->whole) {
                        const size_t end = request->bytes.find("\r\n\r\n");
                        if (end == std::string::npos) return;
                        const std::string head = QString::fromLatin1(request->bytes.substr(0, end)).toLower().toStdString();
                        size_t length = 0;
                        if (const size_t at = head.find("\r\ncontent-length:"); at != std::string::npos)
                            length = std::stoul(head.substr(at + 17));
                        request->whole = end + 4 + length;
                    }
                    if (request->bytes.size() < request->whole) return;
                    requests.push_back(std::move(request->bytes));
                    peer->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                    peer->disconnectFromHost();
                });
                QObject::connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
            }
        });
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path; }

    std::vector<std::string> requests;

private:
    QTcpServer server_;
};

// "Copy as cURL" from a row's menu gives a command that repeats what the
// proxy recorded: an empty header is sent empty, and a body the store didn't
// keep whole is named in a comment with its size. The uploads go over the
// store's budget for bodies, so the first loses its body altogether; each
// is also over the recording limit, so the last is kept only in part.
TEST_F(InspectorInTheApp, CopyAsCurlRepeatsWhatWasRecordedAndSaysWhatItCannot)
{
    if (!test::onPath("bash")) GTEST_SKIP() << "bash is not installed";
    RecordingOrigin origin;
    startCapture();
    test::TempDir dir;
    const int64_t upload = 9 * 1024 * 1024;
    test::writeFile(dir.file("upload.txt"), std::string(static_cast<size_t>(upload), 'z'));
    const int uploads = 7;
    for (int i = 0; i < uploads; ++i)
        // "Expect:": no wait for a "100 Continue" that this origin never sends.
        test::curl(store->port(), {"-H", "Expect:", "-H", "X-Empty;", "-H", "Content-Type: text/plain", "--data-binary",
                                   QString::fromStdString("@" + dir.file("upload.txt")),
                                   QString::fromStdString(origin.url("/upload/" + std::to_string(i)))});
    ASSERT_TRUE(flowsFinished(uploads));
    ASSERT_EQ(origin.requests.size(), static_cast<size_t>(uploads));
    FlowListView* list = inspector->flowList();
    ASSERT_EQ(list->shown().size(), static_cast<size_t>(uploads));
    ASSERT_TRUE(list->shown().front().requestBody.empty()) << "the budget kept the first body";

    const std::string dropped = copiedCurl(0);
    EXPECT_NE(dropped.find("-H 'X-Empty;'"), std::string::npos) << dropped;
    EXPECT_TRUE(dropped.ends_with("\n# The request body (" + std::to_string(upload) +
                                  " bytes) wasn’t kept, so this command sends none of it."))
        << dropped;
    const std::string cut = copiedCurl(uploads - 1);
    EXPECT_TRUE(cut.ends_with("\n# The request body (" + std::to_string(upload) + " bytes) was kept only in part: its "
                              "first 8388608 bytes are all there is to send."))
        << cut.substr(cut.size() > 400 ? cut.size() - 400 : 0);

    // Run as the user would paste it, against the same origin.
    test::writeFile(dir.file("replay.sh"), dropped + "\n");
    QProcess bash;
    test::endWithTheTests(bash);
    bash.start("bash", {QString::fromStdString(dir.file("replay.sh"))});
    ASSERT_TRUE(waitFor([&] { return bash.state() == QProcess::NotRunning || bash.waitForFinished(10); }, 20000));
    EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
    ASSERT_EQ(origin.requests.size(), static_cast<size_t>(uploads) + 1);
    const std::string& replayed = origin.requests.back();
    EXPECT_TRUE(replayed.starts_with("POST /upload/0 HTTP/1.1\r\n")) << replayed;
    EXPECT_NE(replayed.find("\r\nX-Empty:\r\n"), std::string::npos) << replayed;
    EXPECT_NE(replayed.find("\r\nContent-Type: text/plain\r\n"), std::string::npos) << replayed;
    renderLooks("app-inspector-uploads");
}

// An origin that answers before the body it is sent has ended: the detail
// says the body was cut short, after what came of it, and "Copy as cURL"
// says that no command can send it as it went.
TEST_F(InspectorInTheApp, ABodyAnEarlyAnswerCutIsSaidInTheDetailAndInCopyAsCurl)
{
    QTcpServer early;
    ASSERT_TRUE(early.listen(QHostAddress::LocalHost));
    std::string received;
    QObject::connect(&early, &QTcpServer::newConnection, &early, [&] {
        while (QTcpSocket* peer = early.nextPendingConnection()) {
            QObject::connect(peer, &QTcpSocket::readyRead, peer, [&received, peer] {
                const bool headWasIn = received.find("\r\n\r\n") != std::string::npos;
                received += peer->readAll().toStdString();
                if (!headWasIn && received.find("\r\n\r\n") != std::string::npos)
                    peer->write("HTTP/1.1 413 Content Too Large\r\nContent-Length: 0\r\n\r\n");
            });
            QObject::connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
        }
    });
    QTcpSocket client;
    sendCutUpload(client, early.serverPort());
    if (HasFatalFailure()) return;
    QByteArray answer;
    ASSERT_TRUE(waitFor([&] {
        answer += client.readAll();
        return answer.contains("\r\n\r\n");
    }));
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 413 ")) << answer.toStdString();
    ASSERT_TRUE(flowsFinished(1));
    ASSERT_TRUE(waitFor([&] { return received.ends_with("0123456789"); })) << received;

    const auto facts = clickedDetailTexts(0);
    ASSERT_TRUE(facts) << "no detail";
    EXPECT_TRUE(facts->contains("Request body cut short after 10 B")) << facts->join(" | ").toStdString();
    const std::string command = copiedCurl(0);
    EXPECT_TRUE(command.ends_with("--data-raw '0123456789'\n# The request’s body was cut short after 10 bytes, and no "
                                  "command can send a body that stops part way: this command sends those bytes as a "
                                  "whole body."))
        << command;
    renderLooks("app-inspector-cut-body");
}

// The alert on screen with that title, once it is there.
ConfirmationAlert* shownAlert(const QString& title)
{
    ConfirmationAlert* found = nullptr;
    waitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* alert = qobject_cast<ConfirmationAlert*>(w); alert && alert->isVisible() && alert->title() == title)
                found = alert;
        return found != nullptr;
    });
    return found;
}

// Its button with that title, as drawn.
HalvoraButton* alertButton(ConfirmationAlert* alert, const QString& title)
{
    for (auto* button : alert->findChildren<HalvoraButton*>())
        if (button->text() == title) return button;
    ADD_FAILURE() << "no button " << title.toStdString();
    return nullptr;
}

// Repeat of a flow whose body an early answer cut, from the row's menu and
// from the detail's button: a question first says the body was cut and
// what Repeat sends; Cancel sends nothing, Repeat sends the bytes that came
// as a whole body.
TEST_F(InspectorInTheApp, RepeatOfACutBodySaysWhatItSendsBeforeItSends)
{
    // It answers a body of 445 bytes at its head, any other once whole.
    QTcpServer early;
    ASSERT_TRUE(early.listen(QHostAddress::LocalHost));
    std::vector<std::string> connections;
    QObject::connect(&early, &QTcpServer::newConnection, &early, [&] {
        while (QTcpSocket* peer = early.nextPendingConnection()) {
            const size_t index = connections.size();
            connections.emplace_back();
            QObject::connect(peer, &QTcpSocket::readyRead, peer, [&connections, index, peer] {
                std::string& got = connections[index];
                const bool answered = got.find("\r\n\r\n") != std::string::npos &&
                                      (got.find("Content-Length: 445") != std::string::npos || got.ends_with("0123456789"));
                got += peer->readAll().toStdString();
                const size_t end = got.find("\r\n\r\n");
                if (answered || end == std::string::npos) return;
                if (got.find("Content-Length: 445") != std::string::npos)
                    peer->write("HTTP/1.1 413 Content Too Large\r\nContent-Length: 0\r\n\r\n");
                else if (got.ends_with("0123456789"))
                    peer->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
            });
            QObject::connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
        }
    });
    QTcpSocket client;
    sendCutUpload(client, early.serverPort());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(flowsFinished(1));
    ASSERT_TRUE(waitFor([&] { return connections.size() == 1 && connections[0].ends_with("0123456789"); }));
    client.abort();

    const QString title = QString::fromUtf8(RepeatQuestion::title);
    const QString said = QStringLiteral("The request’s body was cut short after 10 bytes, and no request can send a "
                                        "body that stops part way: Repeat sends those bytes as a whole body.");
    chooseFromMenu(0, QStringLiteral("Repeat"));
    ConfirmationAlert* asked = shownAlert(title);
    ASSERT_TRUE(asked) << "Repeat sent a cut body without a word";
    EXPECT_EQ(asked->message(), said);
    for (const test::Look& look : test::looks) {
        HalvoraThemeStore::shared().setMode(look.dark ? HalvoraAppearanceMode::dark : HalvoraAppearanceMode::light);
        QCoreApplication::processEvents();
        test::saveSnapshot(test::render(asked, look.ratio),
                           QString::fromStdString(std::string("repeat-cut-question-") + look.name + ".png"));
    }
    HalvoraThemeStore::shared().setMode(HalvoraAppearanceMode::system);
    HalvoraButton* cancel = alertButton(asked, QStringLiteral("Cancel"));
    ASSERT_TRUE(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // Long enough for a request that went to reach the origin.
    waitFor([&] { return connections.size() > 1; }, 1500);
    EXPECT_EQ(connections.size(), 1u) << "Cancel sent the request";

    // The detail's button asks the same, and Repeat sends.
    ASSERT_TRUE(clickedDetailTexts(0));
    FlowDetailView* detail = inspector->detail();
    ASSERT_TRUE(detail);
    QTest::mouseClick(detail->repeatButton(), Qt::LeftButton);
    asked = shownAlert(title);
    ASSERT_TRUE(asked) << "the detail's Repeat sent a cut body without a word";
    EXPECT_EQ(asked->message(), said);
    HalvoraButton* repeat = alertButton(asked, QStringLiteral("Repeat"));
    ASSERT_TRUE(repeat);
    QTest::mouseClick(repeat, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return connections.size() == 2 && connections[1].ends_with("0123456789"); }, 20000))
        << (connections.size() > 1 ? connections[1] : std::string("no request"));
    EXPECT_TRUE(connections[1].starts_with("POST /upload HTTP/1.1\r\n")) << connections[1];
    EXPECT_NE(connections[1].find("\r\nContent-Length: 10\r\n"), std::string::npos) << connections[1];
    EXPECT_TRUE(connections[1].ends_with("\r\n\r\n0123456789")) << connections[1];

    // A whole body goes at once, unasked.
    ASSERT_TRUE(flowsFinished(2));
    ASSERT_FALSE(inspector->flowList()->shown().at(1).requestBodyCut);
    chooseFromMenu(1, QStringLiteral("Repeat"));
    // Through the proxy and on to the origin on connections kept from before.
    const auto repeats = [&] {
        size_t count = 0;
        for (const auto& got : connections)
            for (size_t at = got.find("POST /upload HTTP/1.1\r\n"); at != std::string::npos;
                 at = got.find("POST /upload HTTP/1.1\r\n", at + 1))
                ++count;
        return count;
    };
    ASSERT_TRUE(waitFor([&] { return repeats() == 3 && connections.back().ends_with("0123456789"); }, 20000));
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* alert = qobject_cast<ConfirmationAlert*>(w)) {
            EXPECT_FALSE(alert->isVisible()) << alert->title().toStdString();
        }
    }
}

// Whatever the window's size, the list and the detail share its width:
// the address column gets the room, and the detail with its pane picker
// stays inside the window.
TEST_F(InspectorInTheApp, ListAndDetailFitTheWindowAtItsDefaultAndSmallestSizes)
{
    test::WebServer server;
    const int originPort = test::freePort();
    const std::string origin = "import http.server\n"
        "class H(http.server.BaseHTTPRequestHandler):\n"
        "    protocol_version = 'HTTP/1.1'\n"
        "    def do_GET(self):\n"
        "        self.send_response(200); self.send_header('Content-Length', '2'); self.end_headers(); self.wfile.write(b'ok')\n"
        "http.server.HTTPServer(('127.0.0.1', " + std::to_string(originPort) + "), H).serve_forever()\n";
    test::ChildProcess originProcess({"python3", "-c", origin});
    waitFor([&] { return false; }, 500);
    startCapture();
    const int64_t port = store->port();
    test::curl(port, {QString::fromStdString(server.url("/"))});
    test::curl(port, {QString::fromStdString(server.url("/api/items.json?page=2&sort=price")), "-H",
                      "Cookie: session=ab12; theme=dark"});
    test::curl(port, {QString::fromStdString(server.url("/styles.css"))});
    test::curl(port, {QString::fromStdString(server.url("/firmware.bin"))});
    test::curl(port, {QString::fromStdString(server.url("/missing.png"))});
    test::curl(port, {QString::fromStdString(server.url("/api/cart")), "-H", "Content-Type: application/json",
                      "--data", R"({"item":1,"quantity":2})"});
    ASSERT_TRUE(flowsFinished(6));
    FlowListView* list = inspector->flowList();

    const struct {
        const char* name;
        QSize size;
        int addressAtLeast;
    } sizes[] = {{"default", {MainWindow::defaultWidth, MainWindow::defaultHeight}, 160},
                 {"smallest", {MainWindow::minimumWidth, MainWindow::minimumHeight}, 110}};
    const QRect inside(QPoint(0, 0), QSize(1, 1));
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.name);
        store->setSelection(std::nullopt);
        window->resize(size.size);
        QCoreApplication::processEvents();
        ASSERT_EQ(window->size(), size.size);
        renderLooks(std::string("app-inspector-") + size.name + "-list");
        // The empty state sits in the middle of its pane.
        QWidget* empty = inspector->emptyDetail();
        const QRect title = inspector->emptyTitle()->geometry();
        EXPECT_NEAR(title.center().x(), empty->width() / 2, 2);
        EXPECT_GE(title.left(), 0);
        EXPECT_LE(title.right(), empty->width());

        // Select the items request by clicking it.
        size_t itemsRow = 0;
        while (itemsRow < list->shown().size() && list->shown()[itemsRow].target.path.find("items") == std::string::npos)
            ++itemsRow;
        ASSERT_LT(itemsRow, list->shown().size());
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, rowCentre(itemsRow));
        FlowDetailView* detail = inspector->detail();
        ASSERT_TRUE(detail);
        QCoreApplication::processEvents();

        EXPECT_GE(list->addressWidth(), size.addressAtLeast);
        const QRect detailInWindow(detail->mapTo(window, QPoint(0, 0)), detail->size());
        EXPECT_LE(detailInWindow.right(), window->width() - 1) << "the detail runs past the window";
        for (QWidget* part : {static_cast<QWidget*>(detail->panePicker()), static_cast<QWidget*>(detail->sidePicker()),
                              detail->titleRow()}) {
            SCOPED_TRACE(part->metaObject()->className());
            EXPECT_GE(part->width(), part->minimumSizeHint().width()) << "squeezed";
            const QRect inDetail(part->mapTo(detail, QPoint(0, 0)), part->size());
            EXPECT_TRUE(detail->rect().contains(inDetail)) << "cut by the detail's edge";
        }
        const std::string base = std::string("app-inspector-") + size.name + "-";
        for (const auto& [side, pane, name] :
             {std::tuple{FlowDetailView::Side::response, FlowDetailView::Pane::body, "body"},
              std::tuple{FlowDetailView::Side::response, FlowDetailView::Pane::headers, "headers"},
              std::tuple{FlowDetailView::Side::request, FlowDetailView::Pane::query, "query"},
              std::tuple{FlowDetailView::Side::request, FlowDetailView::Pane::cookies, "cookies"},
              std::tuple{FlowDetailView::Side::response, FlowDetailView::Pane::timing, "timing"}}) {
            detail->setSide(side);
            detail->setPane(pane);
            renderLooks(base + name);
        }
    }
}

}  // namespace
}  // namespace zentrol

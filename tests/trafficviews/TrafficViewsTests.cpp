// The inspector's views over a real store: its proxy on loopback, curl
// through it to a local web server, and the views rendered offscreen in light
// and dark at 1x and 2x to $ZENTROL_UI_SNAPSHOT_DIR.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "Zentrol/Views/SignalConfirmation.h"
#include "Zentrol/TrafficEngine/SystemProxyLaunchRecovery.h"
#include "Zentrol/TrafficEngine/TrafficInspectorStore.h"
#include "Zentrol/TrafficViews/BodyViewer.h"
#include "Zentrol/TrafficViews/BodyViewerModel.h"
#include "Zentrol/TrafficViews/BreakpointEditor.h"
#include "Zentrol/TrafficViews/CertificateGuideView.h"
#include "Zentrol/TrafficViews/ComposeView.h"
#include "Zentrol/TrafficViews/FlowDetailView.h"
#include "Zentrol/TrafficViews/FlowFilterBar.h"
#include "Zentrol/TrafficViews/FlowListView.h"
#include "Zentrol/TrafficViews/InspectorToolsView.h"
#include "Zentrol/TrafficViews/KeyValueList.h"
#include "Zentrol/TrafficViews/RuleListViews.h"
#include "Zentrol/TrafficViews/SymbolButton.h"
#include "Zentrol/TrafficViews/TimingView.h"
#include "Zentrol/TrafficViews/TrafficInspectorView.h"
#include "halvora/HalvoraButton.h"
#include "halvora/SoftSegmented.h"
#include "platform/linux/AnchorTrustSettings.h"
#include "platform/linux/FileKeychain.h"
#include "platform/linux/LinuxToolRunner.h"
#include "platform/sim/InMemorySettingsStore.h"
#include "tests/support/TestSupport.h"
#include "tests/trafficviews/TrafficViewsRig.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

using Phase = TrafficInspectorStore::Phase;
using Tab = InspectorToolsView::Tab;
using test::curl;
using test::freePort;
using test::waitFor;
using test::WebServer;

void renderAll(QWidget* widget, const std::string& name) { test::renderLooks(widget, name, {.settleFirst = true}); }

// A store of its own: settings in memory, a key store in a temporary
// folder, and no system proxy tools (capture runs in manual mode).
class StoreRig {
public:
    StoreRig()
    {
        TrafficInspectorStore::Services services;
        services.settings = &settings;
        services.authority = &authority;
        services.proxies = &proxies;
        services.hostName = [] { return std::string("Test Machine"); };
        store = std::make_unique<TrafficInspectorStore>(std::move(services));
    }
    ~StoreRig()
    {
        if (store->phase() != Phase::stopped) {
            store->stop();
            waitFor([&] { return store->phase() == Phase::stopped; });
        }
        store.reset();
        SystemProxyLaunchRecovery::resetForTesting();
    }

    void startManual()
    {
        store->setMode(CaptureMode::manual);
        store->setPort(freePort());
        store->start();
        ASSERT_TRUE(waitFor([&] { return store->phase() == Phase::running; })) << store->errorMessage().value_or("");
    }

    test::ScopedZentrolHome home;
    test::TempDir dir;
    FileKeychain keychain{dir.file("keychain")};
    AnchorTrustSettings trust{dir.file("keychain/Trust")};
    InMemorySettingsStore settings;
    CertificateAuthority authority{keychain, trust, settings, dir.file("Inspector")};
    SystemProxyController proxies{LinuxToolRunner::shared(), ToolTable(dir.file("tools")), dir.file("Inspector")};
    std::unique_ptr<TrafficInspectorStore> store;
};

ProxyFlow syntheticFlow(int64_t id, std::string method, ProxyTarget target)
{
    HTTPRequestHead head;
    head.method = std::move(method);
    head.target = target.url();
    head.version = "HTTP/1.1";
    head.headers = {{"Host", target.authority()}, {"Accept", "*/*"}};
    ProxyFlow flow(id, std::move(target), head, FlowState::completed(), Date::fromTimeIntervalSince1970(1'700'000'000));
    return flow;
}

std::optional<ProxyFlow> findFlow(TrafficInspectorStore& store, const std::string& pathPart)
{
    for (const auto& flow : store.flows().flows())
        if (flow.target.path.find(pathPart) != std::string::npos) return flow;
    return std::nullopt;
}

TEST(TrafficViews, CapturedTrafficInTheListAndDetail)
{
    StoreRig rig;
    WebServer server;
    rig.startManual();
    const int64_t port = rig.store->port();
    curl(port, {QString::fromStdString(server.url("/"))});
    curl(port, {QString::fromStdString(server.url("/api/items.json?page=2")), "-H", "Cookie: session=ab12; theme=dark"});
    curl(port, {QString::fromStdString(server.url("/styles.css"))});
    curl(port, {QString::fromStdString(server.url("/firmware.bin"))});
    curl(port, {QString::fromStdString(server.url("/missing.png"))});
    curl(port, {QString::fromStdString(server.url("/api/cart")), "-H", "Content-Type: application/json", "--data",
                R"({"item":1,"quantity":2})"});
    ASSERT_TRUE(waitFor([&] {
        const auto flows = rig.store->flows().flows();
        return flows.size() >= 6 &&
               std::all_of(flows.begin(), flows.end(), [](const ProxyFlow& f) { return f.state.isFinished(); });
    }));

    TrafficInspectorView view(*rig.store);
    view.resize(1180, 720);
    test::render(&view);
    EXPECT_EQ(view.flowList()->shown().size(), rig.store->flows().count());
    EXPECT_EQ(view.emptyTitle()->text(), QStringLiteral("Select a request."));
    renderAll(&view, "inspector-list");

    const auto items = findFlow(*rig.store, "items.json");
    ASSERT_TRUE(items);
    rig.store->setSelection(items->id);
    ASSERT_TRUE(view.detail());
    EXPECT_EQ(view.detail()->side(), FlowDetailView::Side::response);
    EXPECT_EQ(view.detail()->pane(), FlowDetailView::Pane::body);
    EXPECT_EQ(view.detail()->bodyViewer()->model().kind(), BodyKind::json);
    renderAll(&view, "inspector-detail-json");

    view.detail()->setSide(FlowDetailView::Side::request);
    view.detail()->setPane(FlowDetailView::Pane::cookies);
    EXPECT_EQ(view.detail()->pairsList()->pairs(),
              (std::vector<NameValue>{{"session", "ab12"}, {"theme", "dark"}}));
    renderAll(&view, "inspector-detail-cookies");
    view.detail()->setPane(FlowDetailView::Pane::query);
    EXPECT_EQ(view.detail()->pairsList()->pairs(), (std::vector<NameValue>{{"page", "2"}}));
    view.detail()->setSide(FlowDetailView::Side::response);
    view.detail()->setPane(FlowDetailView::Pane::headers);
    renderAll(&view, "inspector-detail-headers");
    view.detail()->setPane(FlowDetailView::Pane::timing);
    renderAll(&view, "inspector-detail-timing");

    // Another flow keeps the side and pane.
    const auto firmware = findFlow(*rig.store, "firmware.bin");
    ASSERT_TRUE(firmware);
    view.detail()->setPane(FlowDetailView::Pane::body);
    rig.store->setSelection(firmware->id);
    EXPECT_EQ(view.detail()->pane(), FlowDetailView::Pane::body);
    BodyViewer* body = view.detail()->bodyViewer();
    const QStringList lines = body->displayedText().split('\n');
    ASSERT_EQ(lines.size(), 4097);
    EXPECT_EQ(lines.last(), QStringLiteral("… 4464 more bytes"));
    EXPECT_FALSE(body->picker()) << "a binary body offers only hex";
    renderAll(&view, "inspector-detail-hex");

    // Clear empties the list; the detail shows the empty state again.
    rig.store->clearFlows();
    EXPECT_TRUE(view.flowList()->shown().empty());
    EXPECT_FALSE(view.detail());
    EXPECT_EQ(view.emptyTitle()->text(), QStringLiteral("Waiting for traffic…"));
    EXPECT_EQ(view.emptyHint()->text(), QString("Point a device or simulator at 127.0.0.1:%1.").arg(port));
    renderAll(&view, "inspector-waiting");
}

TEST(TrafficViews, PortOutsideTheRangeIsRefusedInTheBanner)
{
    StoreRig rig;
    TrafficInspectorView view(*rig.store);
    view.resize(1000, 500);
    EXPECT_TRUE(view.banner()->isHidden());
    view.portField()->setText("80");
    view.commitPort();
    EXPECT_EQ(rig.store->port(), 80) << "the field saves what it's given";
    view.captureButton()->click();
    EXPECT_EQ(rig.store->phase(), Phase::stopped);
    EXPECT_FALSE(view.banner()->isHidden());
    EXPECT_EQ(view.bannerText()->text(), QStringLiteral("Choose a port between 1024 and 65535."));
    renderAll(&view, "inspector-port-banner");
    rig.store->setRecoveryMessage("Couldn’t restore proxy settings: gone");
    view.dismissMessages();
    EXPECT_FALSE(rig.store->errorMessage());
    EXPECT_FALSE(rig.store->recoveryMessage());
    EXPECT_TRUE(view.banner()->isHidden());
}

TEST(TrafficViews, HeaderFollowsTheModeAndPhase)
{
    StoreRig rig;
    TrafficInspectorView view(*rig.store);
    view.resize(1000, 500);
    rig.store->setMode(CaptureMode::automatic);
    EXPECT_TRUE(view.allowLANBox()->isHidden());
    EXPECT_TRUE(view.captureButton()->toolTip().contains("points this Mac’s HTTP/HTTPS proxy"));
    rig.store->setMode(CaptureMode::manual);
    EXPECT_FALSE(view.allowLANBox()->isHidden());
    EXPECT_TRUE(view.captureButton()->toolTip().startsWith("Starts the local proxy only."));
    rig.store->setPort(9093);
    EXPECT_EQ(view.portField()->text(), QStringLiteral("9093"));
    rig.startManual();
    EXPECT_EQ(view.captureButton()->text(), QStringLiteral("Stop"));
    EXPECT_FALSE(view.portField()->isEnabled());
    renderAll(&view, "inspector-running-empty");
}

TEST(TrafficViews, ContextMenuTurnsAFlowIntoRules)
{
    StoreRig rig;
    ProxyFlow flow = syntheticFlow(1, "GET", ProxyTarget("https", "shop.test", 443, "/items/list?page=2"));
    rig.store->ingest(flow);
    ASSERT_TRUE(waitFor([&] { return rig.store->flows().count() == 1; }));
    FlowListView list(*rig.store);
    list.resize(600, 300);
    test::render(&list);
    ASSERT_EQ(list.shown().size(), 1u);

    std::unique_ptr<QMenu> menu(list.makeMenu(list.shown()[0], &list));
    QStringList titles;
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) titles << action->text();
    EXPECT_EQ(titles, (QStringList{"Pin", "Copy URL", "Copy as cURL", "Repeat", "Export as HAR…",
                                   "Add shop.test to SSL Proxying", "Block shop.test", "Breakpoint on This URL"}));
    EXPECT_FALSE(menu->actions()[3]->isEnabled()) << "Repeat while stopped";

    ASSERT_EQ(rig.store->rules().accessMode, AccessListMode::off);
    for (QAction* action : menu->actions())
        if (action->text() == "Block shop.test" || action->text() == "Breakpoint on This URL") action->trigger();
    EXPECT_EQ(rig.store->rules().accessMode, AccessListMode::blockList);
    ASSERT_EQ(rig.store->rules().blockList.size(), 1u);
    EXPECT_EQ(rig.store->rules().blockList[0].pattern, "shop.test");
    ASSERT_EQ(rig.store->rules().breakpoints.size(), 1u);
    EXPECT_EQ(rig.store->rules().breakpoints[0].url.pattern, "https://shop.test/items/list*");
    EXPECT_EQ(rig.store->rules().breakpoints[0].method, "GET");

    FlowListView::perform(*rig.store, list.shown()[0], RuleEdits::MenuItem::Action::copyURL);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://shop.test/items/list?page=2"));
    FlowListView::perform(*rig.store, list.shown()[0], RuleEdits::MenuItem::Action::togglePin);
    EXPECT_TRUE(rig.store->flows().flow(1)->isPinned);

    // A click selects the row.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.rowRect(0).center());
    EXPECT_EQ(rig.store->selection(), 1);
}

QStringList items(const QComboBox* menu)
{
    QStringList out;
    for (int i = 0; i < menu->count(); ++i) out << menu->itemText(i);
    return out;
}

// The menus come from every recorded flow; the count reads shown/total;
// Clear leaves pinned flows.
TEST(TrafficViews, FilterBarMenusCountAndClear)
{
    StoreRig rig;
    FlowFilterBar bar(*rig.store);
    EXPECT_EQ(bar.countLabel()->text(), QStringLiteral("0/0"));
    EXPECT_EQ(items(bar.methodMenu()), QStringList{"Any method"});
    EXPECT_EQ(items(bar.statusMenu()),
              (QStringList{"Any status", "Pending", "1xx", "2xx", "3xx", "4xx", "5xx", "Failed"}));

    const auto answered = [](ProxyFlow flow, int status) {
        flow.response = HTTPResponseHead("HTTP/1.1", status, "X", HTTPHeaders{});
        return flow;
    };
    ProxyFlow a = answered(syntheticFlow(1, "get", ProxyTarget("https", "API.Shop.test", 443, "/a")), 200);
    a.appName = "Safari";
    ProxyFlow b = answered(syntheticFlow(2, "POST", ProxyTarget("http", "cdn.example.org", 80, "/b")), 600);
    ProxyFlow c = answered(syntheticFlow(3, "GET", ProxyTarget("http", "shop.test", 80, "/c")), 200);
    c.state = FlowState::failed("Connection reset");
    for (const auto& f : {a, b, c}) rig.store->ingest(f);
    ASSERT_TRUE(waitFor([&] { return rig.store->flows().count() == 3; }));
    QCoreApplication::processEvents();

    EXPECT_EQ(items(bar.methodMenu()), (QStringList{"Any method", "GET", "POST"})) << "upper-cased, once each";
    EXPECT_EQ(items(bar.appMenu()), (QStringList{"Any app", "Safari"})) << "no empty entry";
    EXPECT_EQ(items(bar.domainMenu()), (QStringList{"Any domain", "example.org", "shop.test"}));
    EXPECT_EQ(bar.countLabel()->text(), QStringLiteral("3/3"));

    const struct {
        const char* name;
        QComboBox* menu;
        QString entry;
        const char* count;
    } choices[] = {
        {"method matches a lower-case recording", bar.methodMenu(), "GET", "2/3"},
        {"domain matches a capitalised host", bar.domainMenu(), "shop.test", "2/3"},
        {"600 counts as 5xx", bar.statusMenu(), "5xx", "1/3"},
        {"a failed flow is Failed whatever it received", bar.statusMenu(), "Failed", "1/3"},
        {"app", bar.appMenu(), "Safari", "1/3"},
    };
    for (const auto& choice : choices) {
        SCOPED_TRACE(choice.name);
        rig.store->setFilter({});
        QCoreApplication::processEvents();
        const int index = choice.menu->findText(choice.entry);
        ASSERT_GE(index, 0);
        choice.menu->setCurrentIndex(index);
        emit choice.menu->activated(index);
        EXPECT_EQ(bar.countLabel()->text(), QString::fromUtf8(choice.count));
    }
    rig.store->setFilter({});
    bar.searchField()->setText("   ");
    EXPECT_EQ(bar.countLabel()->text(), QStringLiteral("3/3")) << "blanks let everything through";

    rig.store->togglePinned(2);
    bar.clearButton()->click();
    ASSERT_EQ(rig.store->flows().count(), 1u);
    EXPECT_EQ(rig.store->flows().flows()[0].id, 2);
    EXPECT_EQ(bar.countLabel()->text(), QStringLiteral("1/1"));
}

TEST(TrafficViews, PausedFlowShowsTheBreakpointEditor)
{
    StoreRig rig;
    ProxyFlow flow = syntheticFlow(3, "POST", ProxyTarget("http", "shop.test", 80, "/api/cart"));
    flow.state = FlowState::pausedRequest();
    flow.request.edit().headers.add("Content-Type", "application/json");
    flow.request.edit().headers.add("Content-Length", "22");
    flow.requestBody = SharedBytes(std::string(R"({"item":1,"quantity":2})"));
    rig.store->ingest(flow);
    ASSERT_TRUE(waitFor([&] { return rig.store->flows().count() == 1; }));
    rig.store->notePaused(3, BreakpointPhase::request);
    FlowDetailView detail(*rig.store, *rig.store->flows().flow(3));
    detail.resize(560, 560);
    ASSERT_TRUE(detail.breakpointEditor());
    EXPECT_TRUE(detail.breakpointEditor()->headEditor()->toPlainText().startsWith("POST http://shop.test/api/cart"));
    detail.breakpointEditor()->headEditor()->setPlainText("BROKEN");
    detail.breakpointEditor()->continueFlow();
    EXPECT_FALSE(detail.breakpointEditor()->errorLabel()->isHidden());
    EXPECT_EQ(detail.breakpointEditor()->errorLabel()->text(),
              QStringLiteral("Couldn’t read the edited message: malformedStartLine"));
    EXPECT_TRUE(rig.store->paused().contains(3)) << "a refused Continue keeps the pause";
    renderAll(&detail, "breakpoint-editor");
}

TEST(TrafficViews, ComposeRefusesABadHeader)
{
    StoreRig rig;
    ComposeView compose(*rig.store, "GET http://shop.test/items\nAccept: */*\n");
    compose.resize(560, 420);
    compose.editor()->setPlainText("GET http://shop.test/items\nFoo");
    compose.send();
    EXPECT_EQ(compose.errorLabel()->text(), QStringLiteral("Can’t send: badHeader(\"Foo\")"));
    EXPECT_FALSE(compose.errorLabel()->isHidden());
    renderAll(&compose, "compose-refused");
}

TEST(TrafficViews, ToolsSheetTabs)
{
    StoreRig rig;
    ProxyRuleSet rules;
    rules.sslProxying = {{UUID::random(), "api.shop.test", true}, {UUID::random(), "*.cdn.test", false}};
    rules.mapLocal = {{UUID::random(), true, "https://api.shop.test/v1/*", "/home/dev/mocks/items.json", 200,
                       std::nullopt, false}};
    rules.mapRemote = {{UUID::random(), true, "https://api.shop.test/*", "http", "localhost", 3000, std::nullopt}};
    rules.breakpoints = {{UUID::random(), true, "https://shop.test/items/list*", "GET", true, false},
                         {UUID::random(), false, "api.shop.test/cart", std::nullopt, true, true}};
    rules.accessMode = AccessListMode::blockList;
    rules.blockList = {URLPattern("ads.example.com"), URLPattern("https://tracker.test/*")};
    rig.store->setRules(rules);
    rig.store->setThrottle(ThrottlePreset::threeG);

    InspectorToolsView sheet(*rig.store, Tab::sslProxying);
    sheet.resize(sheet.minimumWidth(), 520);
    QStringList segments;
    for (Tab tab : InspectorToolsView::allTabs) segments << QString::fromUtf8(InspectorToolsView::title(tab).data());
    EXPECT_EQ(sheet.picker()->options(), (QStringList{"SSL Proxying", "Certificate", "Map Local", "Map Remote",
                                                      "Breakpoints", "Block / Allow", "Network Conditions"}));
    for (Tab tab : InspectorToolsView::allTabs) {
        SCOPED_TRACE(std::string(InspectorToolsView::rawValue(tab)));
        sheet.setTab(tab);
        renderAll(&sheet, "tools-" + std::string(InspectorToolsView::rawValue(tab)));
    }

    // Typed text goes with the tab; an added entry stays.
    sheet.setTab(Tab::sslProxying);
    auto* ssl = qobject_cast<SSLProxyingListView*>(sheet.content());
    ASSERT_TRUE(ssl);
    EXPECT_FALSE(ssl->warning()->isHidden()) << "no certificate yet";
    ssl->hostField()->setText("  Shop.TEST ");
    ssl->add();
    ssl->hostField()->setText("half typed");
    sheet.setTab(Tab::mapLocal);
    sheet.setTab(Tab::sslProxying);
    ssl = qobject_cast<SSLProxyingListView*>(sheet.content());
    EXPECT_TRUE(ssl->hostField()->text().isEmpty());
    EXPECT_EQ(rig.store->rules().sslProxying.back().host.pattern, "shop.test");

    sheet.setTab(Tab::access);
    auto* access = qobject_cast<AccessListView*>(sheet.content());
    ASSERT_TRUE(access);
    access->patternField()->setText(" cdn.test ");
    EXPECT_TRUE(access->addButton()->isEnabled());
    access->add();
    EXPECT_EQ(rig.store->rules().blockList.back().pattern, "cdn.test");
}

TEST(TrafficViews, ToolsButtonReopensTheLastTabAndReadinessPicksOne)
{
    StoreRig rig;
    TrafficInspectorView view(*rig.store);
    view.showsToolsAsWindow = true;
    view.openTools();
    ASSERT_TRUE(view.toolsSheet());
    EXPECT_EQ(view.toolsSheet()->tab(), Tab::sslProxying);
    view.toolsSheet()->setTab(Tab::conditions);
    view.toolsSheet()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(view.toolsSheet());
    view.openTools();
    EXPECT_EQ(view.toolsSheet()->tab(), Tab::conditions);
    view.toolsSheet()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view.readinessButton()->text(), QStringLiteral("HTTPS not decrypted"));
    view.readinessButton()->click();
    EXPECT_EQ(view.toolsSheet()->tab(), Tab::certificate);
    view.toolsSheet()->close();
}

TEST(TrafficViews, KeyValueListAndTimingView)
{
    KeyValueList list({{"Accept", "*/*"}, {"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}}, "No headers");
    EXPECT_EQ(KeyValueList::copyLineText(list.pairs()[0]), "Accept: */*");
    EXPECT_EQ(KeyValueList::copyValueText(list.pairs()[0]), "*/*");
    KeyValueList empty({}, "No headers");
    ASSERT_TRUE(empty.emptyLabel());
    EXPECT_EQ(empty.emptyLabel()->text(), QStringLiteral("No headers"));
    EXPECT_EQ(TimingView::barWidth(200, 0), 2);
    EXPECT_EQ(TimingView::barWidth(200, std::nan("")), 2);
    EXPECT_EQ(TimingView::barWidth(200, 0.5), 100);
}


// A curl request held at a breakpoint in the composed inspector: Return
// within its editor continues it, unless a text editor has the focus (there
// it makes a new line); Ctrl+Return continues from the editor too. Outside
// the editor Return leaves it held.
TEST(TrafficViews, ReturnContinuesAPausedRequest)
{
    StoreRig rig;
    WebServer server;
    ProxyRuleSet rules;
    rules.breakpoints = {{UUID::random(), true, "http://127.0.0.1:*/api/*", std::nullopt, true, false}};
    rig.store->setRules(rules);
    rig.startManual();
    TrafficInspectorView view(*rig.store);
    view.resize(1180, 720);
    test::activate(&view);

    const auto send = [&](QProcess& client, const std::string& path) {
        test::endWithTheTests(client);
        client.start("curl", {"-sS", "-o", "/dev/null", "-w", "%{http_code}", "-x",
                              QString("http://127.0.0.1:%1").arg(rig.store->port()),
                              QString::fromStdString(server.url(path))});
        ASSERT_TRUE(waitFor([&] { return rig.store->paused().size() == 1; })) << "the request is held";
        rig.store->setSelection(rig.store->paused().begin()->first);
        ASSERT_TRUE(view.detail());
        ASSERT_TRUE(waitFor([&] { return view.detail()->breakpointEditor() != nullptr; }));
    };
    const auto finished = [](QProcess& client) {
        return waitFor([&] { return client.state() == QProcess::NotRunning; }, 20000) &&
               client.readAllStandardOutput() == "200";
    };

    QProcess first;
    send(first, "/api/items.json");
    BreakpointEditor* editor = view.detail()->breakpointEditor();
    renderAll(&view, "inspector-paused");
    // In the head editor Return is a new line.
    editor->headEditor()->setFocus();
    const int lines = editor->headEditor()->blockCount();
    QTest::keyClick(view.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(editor->headEditor()->blockCount(), lines + 1);
    EXPECT_EQ(rig.store->paused().size(), 1u);
    // Outside the editor it is the focused widget's own: nothing continues.
    view.flowList()->setFocus();
    QTest::keyClick(view.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(rig.store->paused().size(), 1u) << "Return outside the editor continued";
    // Within the editor, off its text, it continues.
    editor->continueButton()->setFocus();
    QTest::keyClick(view.windowHandle(), Qt::Key_Return);
    EXPECT_TRUE(rig.store->paused().empty());
    EXPECT_TRUE(finished(first)) << "the request went on";

    QProcess second;
    send(second, "/api/items.json?again=1");
    view.detail()->breakpointEditor()->headEditor()->setFocus();
    QTest::keyClick(view.windowHandle(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(rig.store->paused().empty()) << "Ctrl+Return continues from the editor";
    EXPECT_TRUE(finished(second));
}

// Return sends the composed request unless the editor has the focus;
// Ctrl+Return sends from the editor.
TEST(TrafficViews, ReturnSendsTheComposedRequest)
{
    StoreRig rig;
    struct Case {
        const char* name;
        bool focusInEditor;
        Qt::KeyboardModifiers modifiers;
        bool sends;
    } cases[] = {{"Return on the Send button", false, Qt::NoModifier, true},
                 {"Return in the editor", true, Qt::NoModifier, false},
                 {"Ctrl+Return in the editor", true, Qt::ControlModifier, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComposeView compose(*rig.store, "GET http://shop.test/items\nAccept: */*\n");
        compose.resize(560, 420);
        test::activate(&compose);
        if (c.focusInEditor)
            compose.editor()->setFocus();
        else
            compose.sendButton()->setFocus();
        QTest::keyClick(compose.windowHandle(), Qt::Key_Return, c.modifiers);
        EXPECT_EQ(compose.result() == QDialog::Accepted, c.sends);
        if (!c.sends) {
            EXPECT_TRUE(compose.isVisible());
        }
    }
}

// The fault: the note stayed when an operation changed neither the
// readiness nor the message (removing when there was nothing to remove),
// and the confirmation's "&" was read as an accelerator.
TEST(TrafficViews, CertificateGuideNoteEndsWithItsOperation)
{
    StoreRig rig;
    InspectorToolsView sheet(*rig.store, Tab::certificate);
    sheet.resize(680, 520);
    test::activate(&sheet);
    auto* guide = qobject_cast<CertificateGuideView*>(sheet.content());
    ASSERT_TRUE(guide);
    EXPECT_TRUE(guide->workingNote()->isHidden());

    QString confirmation;
    QKeySequence accelerator;
    std::optional<HalvoraButton::Kind> drawnAs;
    QTimer::singleShot(0, [&] {
        auto* box = test::openAlert();
        if (!box) return;
        test::saveSnapshot(box->grab().toImage(), "certificate-remove-confirmation.png");
        for (HalvoraButton* button : box->findChildren<HalvoraButton*>())
            if (button->kind() == HalvoraButton::Kind::destructive) {
                confirmation = button->text();
                accelerator = button->shortcut();
                drawnAs = button->kind();
                button->click();
            }
        if (box->isVisible()) box->reject();
    });
    QTest::mouseClick(guide->removeButton(), Qt::LeftButton);
    EXPECT_EQ(confirmation, QStringLiteral("Remove Certificate & Restore"));
    EXPECT_TRUE(accelerator.isEmpty());
    EXPECT_EQ(drawnAs, HalvoraButton::Kind::destructive) << "drawn as the kit's destructive button";
    EXPECT_FALSE(guide->workingNote()->isHidden()) << "shown while the removal runs";
    ASSERT_TRUE(waitFor([&] { return guide->workingNote()->isHidden(); }));
    EXPECT_EQ(rig.store->readiness(), DecryptionReadiness::noCertificate);
    EXPECT_FALSE(rig.store->errorMessage());

    // Creating changes the readiness; the note goes with the operation too.
    guide->createButton()->click();
    EXPECT_FALSE(guide->workingNote()->isHidden());
    ASSERT_TRUE(waitFor([&] { return guide->workingNote()->isHidden(); }));
    EXPECT_EQ(rig.store->readiness(), DecryptionReadiness::notTrusted);
}

// A large form body: only the rows in view get widgets; scrolling brings
// the others in, and every row keeps its own pair.
TEST(TrafficViews, KeyValueRowsAreBuiltAsTheyComeIntoView)
{
    std::vector<NameValue> pairs;
    for (int i = 0; i < 20'000; ++i)
        pairs.push_back({"field" + std::to_string(i), i % 100 == 7 ? std::string(300, 'x') + " end" : "v" + std::to_string(i)});
    pairs[1].name = "a-name-far-longer-than-its-column-can-hold-on-one-line-or-even-on-two-of-them";
    KeyValueList list(pairs, "No fields");
    list.resize(460, 400);
    test::render(&list);
    auto built = list.builtRows();
    ASSERT_FALSE(built.empty());
    EXPECT_LT(built.size(), 40u) << "only what is on screen";
    EXPECT_EQ(built.front().index, 0u);
    for (const auto& row : built) {
        SCOPED_TRACE(row.index);
        // Long runs carry zero-width break points.
        EXPECT_EQ(row.value->text().remove(QChar(0x200B)).toStdString(), pairs[row.index].value);
    }
    // The long name takes two lines and is cut after the second.
    const QLabel* longName = built[1].name;
    EXPECT_EQ(longName->text().count('\n'), 1);
    EXPECT_TRUE(longName->text().endsWith(QChar(0x2026)));
    // The long value wraps and is never cut: its row is as tall as it.
    const auto tall = std::find_if(built.begin(), built.end(), [](const auto& r) { return r.index == 7; });
    ASSERT_NE(tall, built.end());
    EXPECT_GE(tall->value->height(), tall->value->heightForWidth(tall->value->width()));
    const QFontMetrics metrics(tall->value->font());
    const int perLine = tall->value->width() / metrics.horizontalAdvance('x');
    EXPECT_GE(tall->value->height(), (300 / perLine) * metrics.lineSpacing()) << "the long run wraps";
    // A selection copies the value as it reads.
    tall->value->setSelection(0, static_cast<int>(tall->value->text().size()));
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QCoreApplication::sendEvent(tall->value, &copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), pairs[7].value);
    renderAll(&list, "key-value-large-top");

    // To the end: the last rows show the last pairs.
    QScrollBar* bar = list.rowsView()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    built = list.builtRows();
    EXPECT_LT(built.size(), 40u);
    ASSERT_EQ(built.back().index, pairs.size() - 1);
    EXPECT_EQ(built.back().value->text(), QStringLiteral("v19999"));
    EXPECT_LE(built.back().value->geometry().bottom(), list.rowsView()->viewport()->height());
    renderAll(&list, "key-value-large-end");


    // Each item of a row's menu copies that row's pair, from its name and from its value.
    struct Case {
        const char* item;
        bool onTheName;
        std::string copied;
    };
    const Case cases[] = {
        {"Copy Value", false, "v19999"},
        {"Copy \xE2\x80\x9CName: Value\xE2\x80\x9D", true, "field19999: v19999"},
        {"Copy \xE2\x80\x9CName: Value\xE2\x80\x9D", false, "field19999: v19999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + (c.onTheName ? " on the name" : " on the value"));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QLabel* label = c.onTheName ? built.back().name : built.back().value;
        QStringList offered;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* action : menu->actions()) {
                offered << action->text();
                if (action->text() == QString::fromUtf8(c.item)) menu->setActiveAction(action);
            }
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(4, 4), label->mapToGlobal(QPoint(4, 4)));
        QCoreApplication::sendEvent(label, &click);
        EXPECT_EQ(offered, QStringList({"Copy Value", "Copy \u201CName: Value\u201D"}));
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), c.copied);
    }
}

// A form of 20,000 fields sent through the proxy shows in the detail's
// form mode with only the rows in view built.
TEST(TrafficViews, ALargeFormBodyShowsInTheDetail)
{
    StoreRig rig;
    test::TempDir dir;
    rig.startManual();
    // An origin that reads the whole body before it answers: one that
    // answers first may close while the proxy still forwards the body.
    QProcess origin;
    test::endWithTheTests(origin);
    origin.start("python3", {"-c", R"(import http.server, sys
class Reader(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        self.rfile.read(int(self.headers.get('Content-Length', 0)))
        self.send_response(200)
        self.send_header('Content-Length', '0')
        self.end_headers()
    def log_message(self, *arguments):
        pass
server = http.server.HTTPServer(('127.0.0.1', 0), Reader)
print(server.server_address[1], flush=True)
server.serve_forever())"});
    ASSERT_TRUE(waitFor([&] { return origin.canReadLine() || origin.waitForReadyRead(10); }, 20000));
    const int originPort = origin.readLine().trimmed().toInt();
    ASSERT_GT(originPort, 0);
    std::string form;
    for (int i = 0; i < 20'000; ++i) form += (i ? "&" : "") + std::string("field") + std::to_string(i) + "=value+" + std::to_string(i);
    const std::string file = dir.file("form.txt");
    std::ofstream(file) << form;
    test::curl(rig.store->port(), {QString("http://127.0.0.1:%1/submit").arg(originPort), "--data-binary",
                                   QString::fromStdString("@" + file), "-H",
                                   "Content-Type: application/x-www-form-urlencoded"});
    ASSERT_TRUE(waitFor([&] { return rig.store->flows().count() == 1 && rig.store->flows().flows()[0].state.isFinished(); }));
    TrafficInspectorView view(*rig.store);
    view.resize(1180, 720);
    test::render(&view);
    rig.store->setSelection(rig.store->flows().flows()[0].id);
    ASSERT_TRUE(view.detail());
    view.detail()->setSide(FlowDetailView::Side::request);
    QCoreApplication::processEvents();
    BodyViewer* body = view.detail()->bodyViewer();
    EXPECT_EQ(body->model().effectiveMode(), BodyViewerModel::Mode::form);
    KeyValueList* fields = body->formList();
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->pairs().size(), 20'000u);
    EXPECT_EQ(fields->pairs()[3].value, "value 3");
    const auto built = fields->builtRows();
    ASSERT_FALSE(built.empty());
    EXPECT_LT(built.size(), 60u);
    EXPECT_EQ(built.front().name->text(), QStringLiteral("field0"));
    renderAll(&view, "inspector-detail-large-form");
    origin.kill();
    origin.waitForFinished(5000);
}

}  // namespace
}  // namespace zentrol

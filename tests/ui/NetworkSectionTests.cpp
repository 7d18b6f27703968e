// The Network section: its stores against this machine's real sockets (a
// local download through python's http.server and curl), the loops that run
// only while a tab is on screen, the tables' rules, and renderings of the
// four tabs in light and dark at 1× and 2× to $ZENTROL_UI_SNAPSHOT_DIR.
#include <QAbstractButton>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>

#include "Zentrol/App/AppInstance.h"
#include "Zentrol/App/ZentrolApp.h"
#include "Zentrol/App/ZentrolOnboarding.h"
#include "Zentrol/Common/PaintedAccessibility.h"
#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/MainWindow/MainWindow.h"
#include "Zentrol/MainWindow/ZentrolSidebar.h"
#include "Zentrol/Network/ConnectionsListView.h"
#include "Zentrol/Network/InterfaceInfoStore.h"
#include "Zentrol/Network/NetworkAppsView.h"
#include "Zentrol/Network/NetworkConnectionsStore.h"
#include "Zentrol/Network/NetworkHostsView.h"
#include "Zentrol/Network/NetworkInterfacesView.h"
#include "Zentrol/Network/NetworkSectionView.h"
#include "Zentrol/Network/NetworkStyle.h"
#include "Zentrol/Network/SortHeader.h"
#include "Zentrol/TrafficEngine/SystemProxyLaunchRecovery.h"
#include "Zentrol/TrafficEngine/TrafficInspectorStore.h"
#include "Zentrol/TrafficViews/TrafficInspectorView.h"
#include "platform/linux/AnchorTrustSettings.h"
#include "platform/linux/FileKeychain.h"
#include "platform/linux/LinuxToolRunner.h"
#include "platform/linux/SystemReverseDNSResolver.h"
#include "platform/sim/InMemorySettingsStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/MonitorFakes.h"
#include "Zentrol/Views/HUDTheme.h"
#include "core/common/ZentrolPaths.h"
#include "core/system/DisplayUnits.h"
#include "halvora/HalvoraThemeStore.h"
#include "platform/linux/PlistSettingsStore.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraToggle.h"
#include "halvora/SoftSegmented.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

const ToolTable bundleTools(std::string(ZENTROL_BUNDLE_OUTPUT) + "/Helpers/tools");

// Waits, processing events, until `done` holds or `seconds` pass.
template <class Done>
bool waitFor(Done done, double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        QTest::qWait(20);
    }
    return true;
}

bool accepts(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// Whether a connection to this port of the loopback is established: the
// server's side of it, as /proc/net/tcp lists it.
bool connectedTo(int port)
{
    char local[16];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    std::ifstream table("/proc/net/tcp");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, from, to, state;
        fields >> slot >> from >> to >> state;
        if (from == local && state == "01") return true;
    }
    return false;
}

// A slow local download: a python server that sends at a steady pace to a
// curl that takes what comes, so the socket's counters move at every reading
// for as long as a test runs. (A client that paced itself would let the
// kernel fill its receive buffer with many seconds of data at once, and then
// nothing would move until it had read them.) Ready once curl is connected:
// a busy machine may take a while to start it.
class LocalDownload {
public:
    LocalDownload()
    {
        port_ = test::freePort();
        server_ = std::make_unique<test::ChildProcess>(std::vector<std::string>{
            "python3", "-c",
            "import http.server, time\n"
            "class H(http.server.BaseHTTPRequestHandler):\n"
            "    def do_GET(self):\n"
            "        self.send_response(200)\n"
            "        self.send_header('Content-Length', str(1 << 30))\n"
            "        self.end_headers()\n"
            "        chunk = b'x' * 32768\n"
            "        try:\n"
            "            while True:\n"
            "                self.wfile.write(chunk)\n"
            "                self.wfile.flush()\n"
            "                time.sleep(0.05)\n"
            "        except OSError:\n"
            "            pass\n"
            "    def log_message(self, *a): pass\n"
            "http.server.ThreadingHTTPServer(('127.0.0.1', " + std::to_string(port_) + "), H).serve_forever()\n"});
        ready_ = waitFor([this] { return accepts(port_); }, 15);
        if (!ready_) return;
        client_ = std::make_unique<test::ChildProcess>(std::vector<std::string>{
            "curl", "-s", "-o", "/dev/null", "--noproxy", "*", "http://127.0.0.1:" + std::to_string(port_) + "/big.bin"});
        ready_ = client_->started() && waitFor([this] { return connectedTo(port_); }, 30);
    }
    ~LocalDownload()
    {
        client_.reset();
        server_.reset();
    }
    bool ready() const { return ready_ && client_ && client_->started(); }
    int port() const { return port_; }
    pid_t clientPID() const { return client_ ? client_->pid() : 0; }
    pid_t serverPID() const { return server_ ? server_->pid() : 0; }

private:
    int port_ = 0;
    bool ready_ = false;
    std::unique_ptr<test::ChildProcess> server_;
    std::unique_ptr<test::ChildProcess> client_;
};

std::unique_ptr<NetworkConnectionsStore> liveConnectionsStore()
{
    auto reader = std::make_shared<ConnectionsReader>(LinuxToolRunner::shared(), bundleTools);
    auto resolver = std::make_shared<SystemReverseDNSResolver>();
    return std::make_unique<NetworkConnectionsStore>([reader](bool lsofOnly) { return reader->read(lsofOnly); },
                                                     [resolver](const std::string& a) { return resolver->hostname(a); });
}

std::unique_ptr<InterfaceInfoStore> liveInterfaceStore()
{
    auto reader = std::make_shared<InterfaceSnapshotReader>(LinuxToolRunner::shared(), bundleTools);
    InterfaceInfoStore::Backend backend;
    backend.capture = [reader](Date now) { return reader->capture(now); };
    backend.ping = [reader](const std::string& gateway) { return reader->ping(gateway); };
    backend.lookUpPublicAddress = [] { return Expected<std::string, std::string>(Unexpected<std::string>{"offline"}); };
    backend.publicAddressHost = "api.ipify.org";
    return std::make_unique<InterfaceInfoStore>(std::move(backend));
}

void refreshOnce(NetworkConnectionsStore& store)
{
    QSignalSpy spy(&store, &NetworkConnectionsStore::refreshed);
    store.refresh({});
    ASSERT_TRUE(spy.wait(20000));
}

const NetworkTrafficRow* rowWithPID(const std::vector<NetworkTrafficRow>& rows, int32_t pid)
{
    for (const auto& row : rows) {
        if (std::find(row.pids.begin(), row.pids.end(), pid) != row.pids.end() && !row.isGroup) return &row;
        for (const auto& child : row.children)
            if (child.id == pid) return &child;
    }
    return nullptr;
}

TEST(NetworkConnectionsStoreLive, ShowsALocalDownloadWithItsRateConnectionAndHost)
{
    LocalDownload download;
    ASSERT_TRUE(download.ready());
    auto store = liveConnectionsStore();
    refreshOnce(*store);  // the baseline
    // A machine busy with a sanitized build on two cores can hold the server
    // or the readings back for a while: refreshes, for up to a minute, until
    // two readings in a row saw bytes move. What each reading saw is told
    // should none do.
    std::string seen;
    for (int attempt = 0; attempt < 40; ++attempt) {
        QTest::qWait(1500);
        refreshOnce(*store);
        const NetworkTrafficRow* moving = rowWithPID(store->apps(), download.clientPID());
        uint64_t bytes = 0;
        for (const TrackedConnection& socket : store->connectionsForPIDs({download.clientPID()}))
            bytes += socket.connection.bytesIn;
        seen += fmt::format("\n  {}: {} by {}, {} B in, {:.0f} B/s; curl {}, server {}", attempt,
                            store->source() ? rawValue(*store->source()) : std::string_view("nothing"), moving ? "a row" : "no row", bytes,
                            moving ? moving->inPerSec : 0.0, test::processState(download.clientPID()),
                            test::processState(download.serverPID()));
        if (moving && moving->inPerSec > 0) break;
    }
    SCOPED_TRACE("the readings:" + seen);
    ASSERT_FALSE(store->failed());
    EXPECT_EQ(store->source(), ConnectionsSource::nettop);

    const NetworkTrafficRow* curl = rowWithPID(store->apps(), download.clientPID());
    ASSERT_NE(curl, nullptr) << "curl not among " << store->apps().size() << " apps";
    EXPECT_GT(curl->inPerSec, 0);
    EXPECT_GE(curl->connectionCount, 1);
    EXPECT_EQ(curl->topRemote, "127.0.0.1");

    const auto sockets = store->connectionsForPIDs({download.clientPID()});
    const auto toServer = std::find_if(sockets.begin(), sockets.end(), [&](const TrackedConnection& t) {
        return t.connection.remote && t.connection.remote->address == "127.0.0.1" &&
               t.connection.remote->port == download.port();
    });
    ASSERT_NE(toServer, sockets.end());
    EXPECT_GT(toServer->inPerSec, 0);
    EXPECT_GT(toServer->connection.bytesIn, 0u);

    const auto host = std::find_if(store->hosts().begin(), store->hosts().end(), [](const HostTrafficRow& h) {
        return std::find(h.addresses.begin(), h.addresses.end(), "127.0.0.1") != h.addresses.end();
    });
    ASSERT_NE(host, store->hosts().end());
    EXPECT_GT(host->totalBytes(), 0u);

    // The same download through the views: the Apps line, its socket in the
    // panel and the host line.
    NetworkAppsView apps(*store, nullptr, nullptr, nullptr);
    apps.setQuery(QString::number(download.clientPID()));
    ASSERT_EQ(apps.visibleRows().size(), 1u);
    apps.select(download.clientPID());
    ASSERT_TRUE(apps.selectedRow());
    const auto shown = apps.connectionsPanel()->shownConnections();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const TrackedConnection& t) {
        return t.connection.remote && t.connection.remote->port == download.port();
    }));
    NetworkHostsView hosts(*store);
    hosts.setQuery(QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(hosts.visibleHosts().empty());
}

TEST(InterfaceInfoStoreLive, ReadsThisMachinesInterfacesRouteAndDNS)
{
    auto store = liveInterfaceStore();
    QSignalSpy spy(store.get(), &InterfaceInfoStore::readingApplied);
    store->start();
    ASSERT_TRUE(spy.wait(30000));
    store->stop();
    const auto& snapshot = store->snapshot();
    ASSERT_TRUE(snapshot.date);
    const auto active = InterfaceSummary::visible(snapshot.interfaces, snapshot.defaultRoute.interface);
    ASSERT_FALSE(active.empty());
    EXPECT_FALSE(active.front().ipv4.empty() && active.front().ipv6.empty());
    // The default route and the resolvers as the kernel and resolv.conf have them.
    std::ifstream route("/proc/net/route");
    std::string line;
    bool hasDefault = false;
    while (std::getline(route, line))
        if (line.find("\t00000000\t") != std::string::npos) hasDefault = true;
    if (hasDefault) {
        EXPECT_TRUE(snapshot.defaultRoute.gateway);
        EXPECT_EQ(active.front().name, snapshot.defaultRoute.interface.value_or(""));
    }
    std::ifstream resolv("/etc/resolv.conf");
    bool hasServer = false;
    while (std::getline(resolv, line))
        if (line.rfind("nameserver", 0) == 0) hasServer = true;
    EXPECT_EQ(!snapshot.dns.nameservers.empty(), hasServer);
}

// A store whose tools are answered by the test, counting the reads.
struct CountingStore {
    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<bool>> fail = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::vector<NetworkConnection>> sockets = std::make_shared<std::vector<NetworkConnection>>();
    std::shared_ptr<std::optional<ConnectionsSource>> source =
        std::make_shared<std::optional<ConnectionsSource>>(ConnectionsSource::nettop);
    NetworkConnectionsStore store{[reads = reads, fail = fail, sockets = sockets, source = source](bool lsofOnly) {
                                      ++*reads;
                                      if (*fail) return std::optional<ConnectionsSnapshot>();
                                      return std::optional<ConnectionsSnapshot>(ConnectionsSnapshot{
                                          lsofOnly ? ConnectionsSource::lsof : source->value(), *sockets});
                                  },
                                  [](const std::string&) { return std::optional<std::string>(); }};
};

InterfaceInfoStore::Backend countingInterfaces(std::shared_ptr<std::atomic<int>> reads)
{
    InterfaceInfoStore::Backend backend;
    backend.capture = [reads](Date now) {
        ++*reads;
        InterfaceSnapshot s;
        s.date = now;
        return s;
    };
    backend.ping = [](const std::string&) { return std::optional<std::optional<PingResult>>(); };
    backend.lookUpPublicAddress = [] { return Expected<std::string, std::string>(std::string("203.0.113.7")); };
    backend.publicAddressHost = "echo.test";
    return backend;
}

NetworkConnection socketOf(int32_t pid, const char* name, const char* remote, uint16_t port, uint64_t in)
{
    NetworkConnection c;
    c.pid = pid;
    c.processName = name;
    c.local = {"10.0.0.2", uint16_t(50000 + pid % 1000)};
    c.remote = NetworkEndpoint{remote, port};
    c.state = ConnectionState::established;
    c.interface = "eth0";
    c.bytesIn = in;
    c.bytesOut = in / 10;
    return c;
}

TEST(NetworkSectionView, RunsEachStoreOnlyWhileItsTabIsOnScreen)
{
    CountingStore connections;
    auto interfaceReads = std::make_shared<std::atomic<int>>(0);
    InterfaceInfoStore interfaces(countingInterfaces(interfaceReads));
    InMemorySettingsStore settings;
    (void)settings.setString(NetworkSectionView::tabSetting, "no such tab");
    NetworkSectionView section(connections.store, interfaces, nullptr, nullptr, &settings);
    EXPECT_EQ(section.tab(), NetworkTab::apps);

    // Hidden: nothing reads.
    QTest::qWait(50);
    EXPECT_EQ(*connections.reads, 0);
    section.resize(900, 600);
    section.show();
    ASSERT_TRUE(waitFor([&] { return connections.store.lastUpdate().has_value(); }, 5));
    EXPECT_TRUE(connections.store.isRunning());
    EXPECT_FALSE(interfaces.isRunning());
    EXPECT_EQ(section.samplingNote(), QStringLiteral("nettop · every 3 s"));

    section.setTab(NetworkTab::hosts);  // the same loop goes on
    EXPECT_TRUE(connections.store.isRunning());
    section.setTab(NetworkTab::interfaces);
    EXPECT_FALSE(connections.store.isRunning());
    EXPECT_TRUE(interfaces.isRunning());
    EXPECT_FALSE(section.samplingNote());
    EXPECT_EQ(settings.stringValue(NetworkSectionView::tabSetting), "interfaces");
    ASSERT_TRUE(waitFor([&] { return *interfaceReads > 0; }, 5));

    section.hide();
    EXPECT_FALSE(connections.store.isRunning());
    EXPECT_FALSE(interfaces.isRunning());
    const int readsWhenHidden = *connections.reads;
    QTest::qWait(100);
    EXPECT_EQ(*connections.reads, readsWhenHidden);

    // The stores outlive a section that goes away while on screen; their loops do not.
    {
        NetworkSectionView shown(connections.store, interfaces, nullptr, nullptr, &settings);
        shown.setTab(NetworkTab::interfaces);
        shown.show();
        EXPECT_TRUE(interfaces.isRunning());
    }
    EXPECT_FALSE(interfaces.isRunning());
    EXPECT_FALSE(connections.store.isRunning());
}

TEST(NetworkInterfacesView, AnAddressMenuOutlivesTheReadingThatRebuildsTheCards)
{
    auto reads = std::make_shared<std::atomic<int>>(0);
    auto backend = countingInterfaces(reads);
    backend.capture = [reads](Date now) {
        ++*reads;
        InterfaceSnapshot s;
        s.date = now;
        s.interfaces.push_back({"eth0", InterfaceKind::ethernet, true, {"10.0.0.2"}, {}, {}});
        return s;
    };
    InterfaceInfoStore interfaces(backend);
    CountingStore connections;
    InMemorySettingsStore settings;
    NetworkSectionView section(connections.store, interfaces, nullptr, nullptr, &settings);
    section.resize(900, 600);
    section.show();
    section.setTab(NetworkTab::interfaces);
    const auto addressLabel = [&]() -> QLabel* {
        for (auto* label : section.findChildren<QLabel*>())
            if (label->text() == QStringLiteral("10.0.0.2") && label->isVisible()) return label;
        return nullptr;
    };
    ASSERT_TRUE(waitFor([&] { return addressLabel() != nullptr; }, 5));

    // The user right-clicks the address; a reading arrives while the menu is
    // open and rebuilds the cards under it. A menu run in a nested loop would
    // be deleted with its label there.
    QPointer<QLabel> label = addressLabel();
    bool rebuiltUnderTheMenu = false;
    QTimer::singleShot(0, &section, [&] {
        interfaces.lookUpPublicIP();  // tells the view at once: the cards are built again
        rebuiltUnderTheMenu = true;
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(4, 4), label->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(label, &click);
    ASSERT_TRUE(waitFor([&] { return rebuiltUnderTheMenu; }, 5));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(label.isNull()) << "the reading built the cards again";
    QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu) << "the menu stays open";
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Copy"));
    menu->actions().front()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("10.0.0.2"));
    menu->close();
    ASSERT_TRUE(waitFor([&] { return menu.isNull(); }, 5)) << "a closed menu goes away";
    ASSERT_TRUE(waitFor([&] { return !interfaces.isLookingUpPublicIP(); }, 5));
}

TEST(NetworkConnectionsStore, FallsBackToLsofForGoodAfterThreeNettopFailures)
{
    CountingStore c;
    *c.source = ConnectionsSource::lsof;  // nettop "failed", lsof answered
    for (int i = 0; i < 3; ++i) {
        QSignalSpy spy(&c.store, &NetworkConnectionsStore::refreshed);
        c.store.refresh({});
        ASSERT_TRUE(spy.wait(2000));
    }
    EXPECT_EQ(c.store.nettopFailures(), 3);
    EXPECT_EQ(NetworkConnectionsStore::periodSeconds(c.store.source()), 5);

    // Both tools failing keeps the last good data.
    *c.sockets = {socketOf(10, "curl", "93.184.216.34", 443, 1000)};
    QSignalSpy good(&c.store, &NetworkConnectionsStore::refreshed);
    c.store.refresh({});
    ASSERT_TRUE(good.wait(2000));
    const auto update = c.store.lastUpdate();
    *c.fail = true;
    QSignalSpy bad(&c.store, &NetworkConnectionsStore::refreshed);
    c.store.refresh({});
    ASSERT_TRUE(bad.wait(2000));
    EXPECT_TRUE(c.store.failed());
    EXPECT_EQ(c.store.lastUpdate(), update);
    EXPECT_EQ(c.store.apps().size(), 1u);
    NetworkAppsView view(c.store, nullptr, nullptr, nullptr);
    EXPECT_EQ(view.visibleRows().size(), 1u);  // the old rows stay on screen
}

TEST(NetworkConnectionsStore, IgnoresARefreshWhileOneIsInFlight)
{
    CountingStore c;
    QSignalSpy spy(&c.store, &NetworkConnectionsStore::refreshed);
    c.store.refresh({});
    c.store.refresh({});
    ASSERT_TRUE(spy.wait(2000));
    QTest::qWait(50);
    EXPECT_EQ(*c.reads, 1);
    EXPECT_EQ(spy.count(), 1);
}

// A tab switch that lands while the slow tools run stops the loop and starts
// it again: the loop goes on from the refresh in flight, every period.
TEST(NetworkConnectionsStore, KeepsRefreshingAfterTheTabIsLeftAndChosenAgainDuringARefresh)
{
    auto reads = std::make_shared<std::atomic<int>>(0);
    NetworkConnectionsStore store(
        [reads](bool) {
            ++*reads;
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            return std::optional<ConnectionsSnapshot>(ConnectionsSnapshot{ConnectionsSource::nettop, {}});
        },
        [](const std::string&) { return std::optional<std::string>(); });
    InterfaceInfoStore interfaces(countingInterfaces(std::make_shared<std::atomic<int>>(0)));
    InMemorySettingsStore settings;
    NetworkSectionView section(store, interfaces, nullptr, nullptr, &settings);
    section.resize(900, 600);
    section.show();
    ASSERT_TRUE(waitFor([&] { return store.isRefreshing(); }, 5));
    // The user picks Interfaces and then Apps again while the tools run.
    auto* picker = section.findChild<SoftSegmented*>();
    ASSERT_NE(picker, nullptr);
    QTest::mouseClick(picker->segment(static_cast<int>(NetworkTab::interfaces)), Qt::LeftButton);
    EXPECT_EQ(section.tab(), NetworkTab::interfaces);
    EXPECT_FALSE(store.isRunning());
    QTest::mouseClick(picker->segment(static_cast<int>(NetworkTab::apps)), Qt::LeftButton);
    EXPECT_EQ(section.tab(), NetworkTab::apps);
    EXPECT_TRUE(store.isRefreshing()) << "the switch landed inside the refresh";
    EXPECT_TRUE(store.isRunning());
    // One refresh was in flight; two more follow a period apart each.
    ASSERT_TRUE(waitFor([&] { return *reads >= 3; }, 20)) << "the loop stopped after " << *reads << " reads";
    section.hide();
    EXPECT_FALSE(store.isRunning());
}

// A refresh that reads what the last one read redraws nothing.
TEST(NetworkConnectionsStore, AnnouncesAChangeOnlyWhenAReadingDiffers)
{
    CountingStore c;
    NetworkConnection quiet = socketOf(10, "curl", "93.184.216.34", 443, 1000);
    *c.sockets = {quiet};
    QSignalSpy changed(&c.store, &NetworkConnectionsStore::changed);
    refreshOnce(c.store);
    EXPECT_EQ(changed.count(), 1) << "the first reading";
    refreshOnce(c.store);
    const int afterRates = changed.count();  // the second reading gives the first rates (zero)
    refreshOnce(c.store);
    EXPECT_EQ(changed.count(), afterRates) << "the same sockets, the same bytes: nothing to redraw";
    quiet.bytesIn += 4096;
    *c.sockets = {quiet};
    refreshOnce(c.store);
    EXPECT_EQ(changed.count(), afterRates + 1);
    *c.fail = true;
    refreshOnce(c.store);
    EXPECT_EQ(changed.count(), afterRates + 2) << "the failure shows";
    refreshOnce(c.store);
    EXPECT_EQ(changed.count(), afterRates + 2) << "and is not announced twice";
}

TEST(NetworkHostsView, NamesThreeAppsOffersHttpsAndOpensEveryRowWhileSearching)
{
    HostTrafficRow five;
    for (const char* name : {"a", "b", "c", "d", "e"}) five.apps.push_back({name, 1, 0});
    EXPECT_EQ(NetworkHostsView::appsText(five), "a, b, c +2");

    struct Case {
        std::vector<std::string> hostnames;
        std::vector<std::string> addresses;
        std::optional<std::string> url;
    };
    const Case cases[] = {
        {{"cdn.example.com", "example.com"}, {"93.184.216.34"}, "https://cdn.example.com/"},
        {{}, {"2606:2800:220:1::"}, "https://[2606:2800:220:1::]/"},
        {{}, {"fe80::1%eth0"}, std::nullopt},
        {{}, {}, std::nullopt},
    };
    for (const auto& [hostnames, addresses, url] : cases) {
        HostTrafficRow row;
        row.hostnames = hostnames;
        row.addresses = addresses;
        EXPECT_EQ(NetworkHostsView::browserURL(row), url) << (addresses.empty() ? "" : addresses.front());
    }

    CountingStore c;
    *c.sockets = {socketOf(10, "curl", "93.184.216.34", 443, 1000)};
    QSignalSpy spy(&c.store, &NetworkConnectionsStore::refreshed);
    c.store.refresh({});
    ASSERT_TRUE(spy.wait(2000));
    NetworkHostsView view(c.store);
    ASSERT_EQ(view.visibleHosts().size(), 1u);
    const std::string id = view.visibleHosts().front().id;
    EXPECT_FALSE(view.isOpen(id));
    view.setQuery(QStringLiteral("   "));
    EXPECT_EQ(view.visibleHosts().size(), 1u) << "a query of spaces hides nothing";
    EXPECT_TRUE(view.isOpen(id)) << "while searching every row is open";
    view.toggleExpanded(id);
    EXPECT_TRUE(view.isOpen(id));
    view.setQuery(QString());
    EXPECT_TRUE(view.isOpen(id)) << "the tap made during the search shows once it is cleared";
    view.setQuery(QStringLiteral("nobody"));
    EXPECT_TRUE(view.visibleHosts().empty());
    EXPECT_EQ(view.emptyMessage(), QStringLiteral("Nothing on this Mac is talking to “nobody”."));
}

TEST(NetworkAppsView, SortsFiltersAndSaysWhyTheTableIsEmpty)
{
    CountingStore c;
    InMemorySettingsStore settings;
    NetworkAppsView view(c.store, nullptr, nullptr, &settings);
    EXPECT_EQ(view.emptyMessage(), QStringLiteral("Reading connections…"));
    *c.fail = true;
    {
        QSignalSpy spy(&c.store, &NetworkConnectionsStore::refreshed);
        c.store.refresh({});
        ASSERT_TRUE(spy.wait(2000));
    }
    EXPECT_EQ(view.emptyMessage(),
              QStringLiteral("Zentrol couldn’t read socket information (nettop and lsof both failed)."));
    *c.fail = false;
    *c.sockets = {socketOf(12, "curl", "93.184.216.34", 443, 5000), socketOf(123, "python3", "198.51.100.4", 8000, 900)};
    {
        QSignalSpy spy(&c.store, &NetworkConnectionsStore::refreshed);
        c.store.refresh({});
        ASSERT_TRUE(spy.wait(2000));
    }
    EXPECT_EQ(view.emptyMessage(), QStringLiteral("No app has network connections right now."));
    EXPECT_EQ(view.topHostText("127.0.0.1"), QStringLiteral("localhost"));
    EXPECT_EQ(view.topHostText("::1%lo"), QStringLiteral("localhost"));
    EXPECT_EQ(view.topHostText("93.184.216.34"), QStringLiteral("93.184.216.34"));

    view.setQuery(QStringLiteral("12"));  // the pid 12 exactly, not 123 by its pid
    const auto rows = view.visibleRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, 12);
    view.setQuery(QStringLiteral("zzz"));
    EXPECT_EQ(view.emptyMessage(), QStringLiteral("Nothing matches “zzz”."));
    view.setQuery(QString());

    // Header clicks, stored at once.
    view.sort().click(NetworkTrafficSortKey::name);
    EXPECT_EQ(view.sort().state(), (NetworkSort::State{NetworkTrafficSortKey::name, true}));
    EXPECT_EQ(settings.stringValue(NetworkSort::keySetting), "name");
    EXPECT_EQ(view.visibleRows().front().name, "curl");
    view.sort().click(NetworkTrafficSortKey::connections);
    EXPECT_EQ(view.sort().state(), (NetworkSort::State{NetworkTrafficSortKey::connections, false}));
    view.sort().click(NetworkTrafficSortKey::connections);
    EXPECT_EQ(view.sort().state(), (NetworkSort::State{NetworkTrafficSortKey::connections, true}));
    EXPECT_EQ(settings.boolValue(NetworkSort::ascendingSetting), true);

    // A stored key that names nothing sorts by download rate.
    InMemorySettingsStore stale;
    (void)stale.setString(NetworkSort::keySetting, "bogus");
    NetworkSort sort(&stale);
    EXPECT_EQ(sort.state().key, NetworkTrafficSortKey::download);
}

TEST(ConnectionsListView, HidesListenersAndLabelsInterfaces)
{
    CountingStore c;
    NetworkConnection listener;
    listener.pid = 7;
    listener.processName = "server";
    listener.local = {"0.0.0.0", uint16_t(8080)};
    listener.state = ConnectionState::listen;
    *c.sockets = {listener, socketOf(7, "server", "198.51.100.4", 443, 10)};
    QSignalSpy spy(&c.store, &NetworkConnectionsStore::refreshed);
    c.store.refresh({});
    ASSERT_TRUE(spy.wait(2000));
    ConnectionsListView panel(c.store, nullptr, nullptr);
    NetworkTrafficRow row;
    row.id = 7;
    row.name = "server";
    row.pids = {7};
    panel.setRow(row);
    EXPECT_TRUE(panel.showsListeners());
    EXPECT_EQ(panel.shownConnections().size(), 2u);
    panel.setShowListeners(false);
    EXPECT_EQ(panel.shownConnections().size(), 1u);
    EXPECT_EQ(ConnectionsListView::interfaceLabel(std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(ConnectionsListView::interfaceLabel("lo"), QStringLiteral("Loopback"));
    EXPECT_EQ(ConnectionsListView::interfaceLabel("eth0"), QStringLiteral("Ethernet"));
    EXPECT_EQ(ConnectionsListView::interfaceLabel("weird0"), QStringLiteral("weird0"));
    NetworkConnection v6 = listener;
    v6.ipVersion = 6;
    v6.proto = TransportProtocol::udp;
    EXPECT_EQ(ConnectionsListView::protocolText(v6), QStringLiteral("UDP6"));
}

// The app as launched, its window driven through the sidebar with a local
// download running: the Network section reads this machine's sockets, a
// search and a clicked line are gone once the section was left, and leaving
// and choosing the section again while a reading runs keeps the readings
// coming.
TEST(NetworkInTheApp, TheSectionReadsOnAfterItIsLeftAndChosenAgainDuringAReading)
{
    (void)HalvoraThemeStore::shared();
    test::ScopedZentrolHome home;
    {
        PlistSettingsStore used(ZentrolPaths::settingsFile());
        (void)used.setBool(OnboardingWindowHost::defaultsKey, true);
    }
    const DisplayUnits units = DisplayUnits::current();
    LocalDownload download;
    ASSERT_TRUE(download.ready());
    AppInstance instance;
    ASSERT_TRUE(instance.listen()) << instance.errorString().toStdString();
    auto app = std::make_unique<ZentrolApp>(ZentrolApp::Options{{}, {}, false});
    app->launch(instance);
    auto* window = qobject_cast<MainWindow*>(app->windows().window(AppWindows::mainID));
    ASSERT_TRUE(window);
    window->resize(MainWindow::defaultWidth, MainWindow::defaultHeight);
    test::activate(window);
    auto choose = [&](ZentrolSection section) {
        QTest::mouseClick(window->sidebar()->row(section), Qt::LeftButton);
        ASSERT_EQ(app->navigation().section(), section);
    };
    choose(ZentrolSection::network);
    auto* section = window->findChild<NetworkSectionView*>();
    ASSERT_TRUE(section);
    ASSERT_EQ(section->tab(), NetworkTab::apps);
    NetworkConnectionsStore& store = NetworkConnectionsStore::shared();
    EXPECT_TRUE(store.isRunning());
    NetworkAppsView* apps = section->appsView();
    const auto listsCurl = [&] {
        const auto lines = apps->visibleLines();
        return std::any_of(lines.begin(), lines.end(), [&](const NetworkAppsView::Line& l) {
            const auto& pids = l.row.pids;
            return std::find(pids.begin(), pids.end(), download.clientPID()) != pids.end();
        });
    };
    ASSERT_TRUE(waitFor([&] { return store.lastUpdate() && listsCurl(); }, 30)) << "the download's client is listed";

    // A search and a click on the first line.
    auto* search = apps->findChild<QLineEdit*>();
    ASSERT_TRUE(search);
    QTest::keyClicks(search, "curl");
    ASSERT_FALSE(apps->visibleLines().empty());
    QWidget* table = apps->table();
    QTest::mouseClick(table, Qt::LeftButton, {}, QPoint(100, NetworkStyle::lineHeight(table) / 2));
    ASSERT_TRUE(apps->selectedRow());
    EXPECT_EQ(apps->selectedRow()->name, "curl");
    test::renderLooks(window->sectionView(), "network-window-apps", {.settleFirst = true});
    // The panel's title line keeps a gap between its switch and the lsof note.
    ConnectionsListView* panel = apps->connectionsPanel();
    ASSERT_TRUE(panel);
    const auto* toggle = panel->findChild<HalvoraToggle*>();
    ASSERT_TRUE(toggle);
    for (const auto* note : panel->findChildren<HalvoraLabel*>())
        if (note->isVisible() && note->text() == "lsof: no byte counters") {
            EXPECT_GE(note->geometry().left() - toggle->geometry().right(), 6);
        }
    choose(ZentrolSection::processes);
    EXPECT_FALSE(store.isRunning()) << "the loop runs only while the section is on screen";
    choose(ZentrolSection::network);
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_FALSE(apps->selectedRow());

    // The Hosts tab: a click opens the download's host, whose addresses can
    // be selected; the tab chosen again starts with every row closed.
    auto* picker = section->findChild<SoftSegmented*>();
    ASSERT_TRUE(picker);
    const auto pick = [&](NetworkTab tab) {
        QTest::mouseClick(picker->segment(static_cast<int>(tab)), Qt::LeftButton);
        ASSERT_EQ(section->tab(), tab);
        test::advanceClock(1);  // the picker's pill slides over
    };
    pick(NetworkTab::hosts);
    NetworkHostsView* hosts = section->hostsView();
    const std::string local = "127.0.0.1";
    // The row as assistive technology finds it, wherever other traffic of
    // this machine puts it.
    std::optional<QRect> row;
    ASSERT_TRUE(waitFor(
        [&] {
            for (QAccessibleInterface* line : paintedAccessibleChildren(hosts->list()))
                if (line->text(QAccessible::Name).startsWith(QString::fromStdString(local) + ", "))
                    row = QRect(hosts->list()->mapFromGlobal(line->rect().topLeft()), line->rect().size());
            return row.has_value();
        },
        20))
        << "the loopback peer is listed";
    QTest::mouseClick(hosts->list(), Qt::LeftButton, {}, QPoint(row->left() + 60, row->top() + NetworkStyle::lineHeight(hosts) / 2));
    ASSERT_TRUE(hosts->isOpen(local));
    ASSERT_TRUE(hosts->addressText(local));
    EXPECT_TRUE(hosts->addressText(local)->contains(QString::fromStdString(local)));
    const auto* addresses = hosts->list()->findChild<QLabel*>();
    ASSERT_TRUE(addresses);
    EXPECT_TRUE(addresses->textInteractionFlags() & Qt::TextSelectableByMouse);
    test::renderLooks(window->sectionView(), "network-window-hosts", {.settleFirst = true});
    pick(NetworkTab::interfaces);
    pick(NetworkTab::hosts);
    EXPECT_FALSE(hosts->isOpen(local));
    pick(NetworkTab::apps);

    // Away and back while the tools run: the readings go on.
    ASSERT_TRUE(waitFor([&] { return store.isRefreshing(); }, 20));
    choose(ZentrolSection::overview);
    choose(ZentrolSection::network);
    EXPECT_TRUE(store.isRefreshing()) << "the choices landed inside the reading";
    QSignalSpy readings(&store, &NetworkConnectionsStore::refreshed);
    EXPECT_TRUE(waitFor([&] { return readings.count() >= 3; }, 40))
        << "the loop stopped after " << readings.count() << " readings";

    app.reset();
    OnboardingWindowHost::shared().finish();
    DisplayUnits::setCurrent(units);
}

// The Apps and Hosts tabs start afresh each time they are chosen: no
// search, no selection, no open groups or rows, the panel's listeners shown.
TEST(NetworkSectionView, ATabLeftForgetsItsSearchSelectionAndOpenRows)
{
    CountingStore c;
    *c.sockets = {socketOf(10, "curl", "93.184.216.34", 443, 1000)};
    refreshOnce(c.store);
    InterfaceInfoStore interfaces(countingInterfaces(std::make_shared<std::atomic<int>>(0)));
    InMemorySettingsStore settings;
    NetworkSectionView section(c.store, interfaces, nullptr, nullptr, &settings);
    section.resize(900, 600);
    NetworkAppsView& apps = *section.appsView();
    apps.setQuery(QStringLiteral("curl"));
    apps.select(10);
    apps.toggleExpanded(99);
    ASSERT_TRUE(apps.selectedRow());
    apps.connectionsPanel()->setShowListeners(false);
    section.setTab(NetworkTab::hosts);
    NetworkHostsView& hosts = *section.hostsView();
    const std::string host = hosts.visibleHosts().front().id;
    hosts.toggleExpanded(host);
    hosts.setQuery(QStringLiteral("93.184"));
    section.setTab(NetworkTab::apps);
    EXPECT_TRUE(apps.visibleLines().size() == 1 && !apps.selectedRow()) << "no search, no selection";
    EXPECT_TRUE(apps.connectionsPanel()->showsListeners());
    EXPECT_TRUE(hosts.visibleHosts().size() == 1 && !hosts.isOpen(host)) << "no search, no open row";
    // Switching between the two tabs keeps the loop but not the state.
    apps.select(10);
    section.setTab(NetworkTab::interfaces);
    section.setTab(NetworkTab::apps);
    EXPECT_FALSE(apps.selectedRow());

    // Another section chosen in a window that stays up: the same.
    QWidget window;
    auto* sections = new QStackedWidget(&window);
    auto* other = new QWidget(sections);
    auto* shown = new NetworkSectionView(c.store, interfaces, nullptr, nullptr, &settings, sections);
    sections->addWidget(shown);
    sections->addWidget(other);
    sections->resize(900, 600);
    window.show();
    shown->appsView()->select(10);
    ASSERT_TRUE(shown->appsView()->selectedRow());
    sections->setCurrentWidget(other);
    sections->setCurrentWidget(shown);
    EXPECT_FALSE(shown->appsView()->selectedRow());
}

// Each painted line is one element for assistive technology, with the
// selected one marked; the lines follow the compact density.
TEST(NetworkAppsView, EachLineReadsAsOneElementAndFollowsTheDensity)
{
    // Two readings two seconds apart give each line its rates, all four
    // different, so that no two can trade places unseen.
    ManualClock clock;
    auto sockets = std::make_shared<std::vector<NetworkConnection>>();
    NetworkConnectionsStore store(
        [sockets](bool) { return std::optional<ConnectionsSnapshot>(ConnectionsSnapshot{ConnectionsSource::nettop, *sockets}); },
        [](const std::string&) { return std::optional<std::string>(); }, clock);
    const auto read = [&](uint64_t curlIn, uint64_t curlOut, uint64_t pythonIn, uint64_t pythonOut) {
        NetworkConnection curl = socketOf(12, "curl", "93.184.216.34", 443, curlIn);
        curl.bytesOut = curlOut;
        NetworkConnection python = socketOf(13, "python3", "198.51.100.4", 8000, pythonIn);
        python.bytesOut = pythonOut;
        *sockets = {curl, python};
        refreshOnce(store);
    };
    read(5000, 500, 900, 90);
    clock.advance(2);
    read(5000 + 2 * 3000, 500 + 2 * 700, 900 + 2 * 200, 90 + 2 * 2000);
    NetworkAppsView view(store, nullptr, nullptr, nullptr);
    view.resize(900, 600);
    view.show();
    view.select(12);
    QStringList names;
    std::vector<bool> selected;
    for (QAccessibleInterface* line : paintedAccessibleChildren(view.table())) {
        names << line->text(QAccessible::Name);
        selected.push_back(line->state().selected);
    }
    // Each line in the order shown, named as it reads.
    EXPECT_EQ(names, QStringList({"curl, download 3 KB/s, upload 700 B/s, 1 connections",
                                  "python3, download 200 B/s, upload 2 KB/s, 1 connections"}))
        << names.join(QStringLiteral(" | ")).toStdString();
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(selected[static_cast<size_t>(i)], names[i].startsWith(QStringLiteral("curl, "))) << names[i].toStdString();
    EXPECT_EQ(view.table()->minimumHeight(), 2 * (NetworkStyle::regularLineHeight + 1));

    HUDAppearance compact = HUDAppearance::current();
    const HUDAppearance before = compact;
    compact.density = HUDDensity::compact;
    HUDAppearance::setCurrent(compact);
    HalvoraEnvironment::refreshAll();
    EXPECT_EQ(view.table()->minimumHeight(), 2 * (NetworkStyle::compactLineHeight + 1));
    HUDAppearance::setCurrent(before);
    HalvoraEnvironment::refreshAll();
}

// The sockets panel: one element per line, the lines in the density, and
// Wi-Fi told by the machine's wireless interfaces.
TEST(ConnectionsListView, EachLineReadsAsOneElementAndWiFiComesFromTheWirelessInterfaces)
{
    EXPECT_EQ(ConnectionsListView::interfaceLabel(std::string("ath0"), {"ath0"}), QStringLiteral("Wi-Fi"));
    EXPECT_EQ(ConnectionsListView::interfaceLabel(std::string("ath0"), {}), QStringLiteral("ath0"));
    for (const auto& name : InterfaceInfoStore::wifiInterfaceNames()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ConnectionsListView::interfaceLabel(name), QStringLiteral("Wi-Fi"));
    }

    CountingStore c;
    NetworkConnection local = socketOf(7, "server", "127.0.0.1", 5432, 10);
    local.interface = "lo";
    *c.sockets = {socketOf(7, "server", "198.51.100.4", 443, 10), local};
    refreshOnce(c.store);
    ConnectionsListView panel(c.store, nullptr, nullptr);
    panel.resize(900, 250);
    panel.show();
    NetworkTrafficRow row;
    row.id = 7;
    row.name = "server";
    row.pids = {7};
    panel.setRow(row);
    QStringList names;
    for (QAccessibleInterface* line : paintedAccessibleChildren(panel.findChild<QScrollArea*>()->widget()))
        names << line->text(QAccessible::Name);
    ASSERT_EQ(names.size(), 2);
    const QString bytesIn = QString::fromStdString(ZentrolFormat::bytes(10));
    const QString bytesOut = QString::fromStdString(ZentrolFormat::bytes(1));
    const QString age = QString::fromStdString(ZentrolFormat::duration(0));
    EXPECT_TRUE(names.contains("TCP, localhost, 127.0.0.1:5432, 10.0.0.2:50007, Established, Loopback, " + bytesIn +
                               ", " + bytesOut + ", " + age))
        << names.join('|').toStdString();
}

// An open host row names the host in up to three lines and its addresses
// in up to two, the addresses selectable; the row reads as one element.
TEST(NetworkHostsView, OpenRowsWrapNamesAndAddressesAndTheAddressesCanBeSelected)
{
    HostTrafficRow five;
    five.id = "example.com";
    five.bytesIn = 2048;
    for (const char* name : {"a", "b", "c", "d", "e"}) five.apps.push_back({name, 1, 0});
    EXPECT_EQ(NetworkHostsView::accessibilityLabel(five),
              "example.com, " + QString::fromStdString(ZentrolFormat::bytes(2048)) + ", apps: a, b, c, d, e");

    CountingStore c;
    std::vector<NetworkConnection> sockets;
    for (int i = 0; i < 40; ++i) {
        const std::string address = "2001:db8:" + std::to_string(1000 + i) + "::" + std::to_string(i + 1);
        sockets.push_back(socketOf(20, "curl", address.c_str(), 443, 1000));
    }
    *c.sockets = sockets;
    refreshOnce(c.store);
    for (int i = 0; i < 40; ++i)
        c.store.noteUpstreamResolved("edge-" + std::to_string(i) + ".cdn.example.net",
                                     {"2001:db8:" + std::to_string(1000 + i) + "::" + std::to_string(i + 1)});
    refreshOnce(c.store);
    NetworkHostsView view(c.store);
    view.resize(700, 500);
    view.show();
    ASSERT_EQ(view.visibleHosts().size(), 1u) << "one domain for all forty names";
    const std::string id = view.visibleHosts().front().id;
    EXPECT_FALSE(view.addressText(id)) << "closed rows show no details";
    view.toggleExpanded(id);
    const auto addresses = view.addressText(id);
    ASSERT_TRUE(addresses);
    EXPECT_EQ(addresses->count(QLatin1Char('\n')), 1) << "two lines at most";
    EXPECT_TRUE(addresses->endsWith(QStringLiteral("…"))) << addresses->toStdString();
    auto* label = view.list()->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
    // The forty names, as painted under the open row: three lines, the
    // last cut, each a run of whole names from the first on.
    QStringList nameLines;
    for (const QString& text : test::paintedStrings(view.list()))
        if (text.contains(QStringLiteral(".cdn.example.net"))) nameLines << text;
    ASSERT_EQ(nameLines.size(), 3) << nameLines.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(nameLines[0].startsWith(QStringLiteral("edge-0.cdn.example.net"))) << nameLines[0].toStdString();
    EXPECT_TRUE(nameLines.back().endsWith(QStringLiteral("…"))) << nameLines.back().toStdString();
    const QFontMetricsF metrics(NetworkStyle::font(HalvoraType::Style::subheadline));
    for (const QString& line : nameLines) EXPECT_LE(metrics.horizontalAdvance(line), view.list()->width()) << line.toStdString();
    view.toggleExpanded(id);
    for (const QString& text : test::paintedStrings(view.list()))
        EXPECT_FALSE(text.contains(QStringLiteral(".cdn.example.net"))) << "a closed row shows no names: " << text.toStdString();
    view.toggleExpanded(id);
    EXPECT_EQ(paintedAccessibleChildren(view.list()).size(), 1u);
    test::renderLooks(&view, "network-hosts-wrapped");
    view.setQuery(QStringLiteral("zzz"));
    EXPECT_TRUE(paintedAccessibleChildren(view.list()).empty());
}

TEST(NetworkInterfacesView, WordsTheCardsValues)
{
    EXPECT_EQ(NetworkInterfacesView::signalText(-55), QStringLiteral("-55 dBm · Excellent"));
    EXPECT_EQ(NetworkInterfacesView::signalText(-76), QStringLiteral("-76 dBm · Weak"));
    PingResult oneOfThree{3, 1, 1.0, 2.34, 3.0};
    EXPECT_EQ(NetworkInterfacesView::pingText(oneOfThree), QStringLiteral("2.3 ms avg"));
    EXPECT_EQ(NetworkInterfacesView::lossText(oneOfThree), QStringLiteral("· 66% loss"));
    PingResult none{3, 0, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(NetworkInterfacesView::pingText(none), QStringLiteral("no reply"));
    EXPECT_EQ(NetworkInterfacesView::lossText(none), QStringLiteral("· 100% loss"));
    EXPECT_FALSE(NetworkInterfacesView::lossText(PingResult{3, 3, 1.0, 1.0, 1.0}));
    EXPECT_EQ(NetworkInterfacesView::vpnText({}), QStringLiteral("None configured"));
    EXPECT_EQ(NetworkInterfacesView::vpnText({{"Office", "Disconnected", std::nullopt}}), QStringLiteral("Not connected"));
    EXPECT_EQ(NetworkInterfacesView::vpnText({{"Office", "Connected", "IPSec"}, {"Home", "connected", std::nullopt}}),
              QStringLiteral("Office (IPSec), Home (VPN)"));
    InterfaceSummary eth{"eth0", InterfaceKind::ethernet, true, {"10.0.0.2"}, {"fe80::1%eth0", "FE80::2", "2001:db8::9"}, {}};
    EXPECT_EQ(NetworkInterfacesView::shownAddresses(eth), (std::vector<std::string>{"10.0.0.2", "2001:db8::9"}));
}

TEST(InterfaceInfoStore, StartsOneLookupAtATimeAndKeepsTheLastAddress)
{
    auto reads = std::make_shared<std::atomic<int>>(0);
    auto answers = std::make_shared<std::vector<Expected<std::string, std::string>>>();
    answers->push_back(std::string("203.0.113.7"));
    answers->push_back(Unexpected<std::string>{"The request timed out."});
    auto asked = std::make_shared<std::atomic<int>>(0);
    auto backend = countingInterfaces(reads);
    backend.lookUpPublicAddress = [answers, asked] { return (*answers)[static_cast<size_t>((*asked)++)]; };
    InterfaceInfoStore store(backend);
    store.lookUpPublicIP();
    store.lookUpPublicIP();  // ignored while the first runs
    EXPECT_TRUE(store.isLookingUpPublicIP());
    ASSERT_TRUE(waitFor([&] { return !store.isLookingUpPublicIP(); }, 5));
    EXPECT_EQ(*asked, 1);
    EXPECT_EQ(store.publicIP(), "203.0.113.7");
    store.lookUpPublicIP();
    ASSERT_TRUE(waitFor([&] { return !store.isLookingUpPublicIP(); }, 5));
    EXPECT_EQ(store.publicIP(), "203.0.113.7");
    EXPECT_EQ(store.publicIPError(), "The request timed out.");

    store.ping();  // no gateway yet: nothing starts
    EXPECT_FALSE(store.isPinging());
}

TEST(NetworkPieces, OpensOnlyWebAddressesAndBadgesInRed)
{
    EXPECT_TRUE(isBrowserURL("https://example.com/"));
    EXPECT_TRUE(isBrowserURL("http://localhost:3000/"));
    for (const char* url : {"ftp://example.com/", "file:///etc/passwd", "HTTP://example.com/", "example.com", ""}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(isBrowserURL(std::string(url)));
        EXPECT_FALSE(openInBrowser(std::string(url)));
    }
    EXPECT_FALSE(openInBrowser(std::nullopt));
    EXPECT_LT(RecordingBadge::fill(false).alphaF(), RecordingBadge::fill(true).alphaF());
    EXPECT_EQ(NetworkSort::clicked({NetworkTrafficSortKey::name, true}, NetworkTrafficSortKey::download),
              (NetworkSort::State{NetworkTrafficSortKey::download, false}));
    EXPECT_EQ(NetworkSort::clicked({NetworkTrafficSortKey::download, false}, NetworkTrafficSortKey::download),
              (NetworkSort::State{NetworkTrafficSortKey::download, true}));
}

// A traffic inspector store of its own, stopped: settings in memory, keys
// in a temporary folder, no system proxy tools.
struct InspectorRig {
    InspectorRig()
    {
        TrafficInspectorStore::Services services;
        services.settings = &settings;
        services.authority = &authority;
        services.proxies = &proxies;
        services.hostName = [] { return std::string("Test Machine"); };
        store = std::make_unique<TrafficInspectorStore>(std::move(services));
    }
    ~InspectorRig()
    {
        store.reset();
        SystemProxyLaunchRecovery::resetForTesting();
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

// The four tabs with this machine's live data, for a person to look at.
// Two real snapshots 1.5 s apart are taken first; the pictured store replays
// them on a clock moved by the same 1.5 s, and reads nothing after, so every
// picture shows the same readings.
TEST(NetworkSectionGallery, RendersTheFourTabsWithLiveData)
{
    LocalDownload download;
    ASSERT_TRUE(download.ready());
    ConnectionsReader reader(LinuxToolRunner::shared(), bundleTools);
    auto first = reader.read(false);
    QTest::qWait(1500);
    auto second = reader.read(false);
    ASSERT_TRUE(first && second);
    ManualClock clock;
    auto replies = std::make_shared<std::vector<std::optional<ConnectionsSnapshot>>>(
        std::vector<std::optional<ConnectionsSnapshot>>{second, first});
    auto resolver = std::make_shared<SystemReverseDNSResolver>();
    NetworkConnectionsStore connections(
        [replies](bool) {
            if (replies->empty()) return std::optional<ConnectionsSnapshot>();
            auto next = replies->back();
            replies->pop_back();
            return next;
        },
        [resolver](const std::string& a) { return resolver->hostname(a); }, clock);
    refreshOnce(connections);
    clock.advance(1.5);
    refreshOnce(connections);

    auto interfaces = liveInterfaceStore();
    {
        QSignalSpy spy(interfaces.get(), &InterfaceInfoStore::readingApplied);
        interfaces->start();
        ASSERT_TRUE(spy.wait(30000));
        interfaces->stop();
    }
    // The processes behind the download, so their lines carry their icons.
    test::MonitorRig rig;
    std::vector<ProcessRow> rows;
    for (const auto& [pid, name] : {std::pair{download.clientPID(), "curl"}, std::pair{download.serverPID(), "python3"}}) {
        ProcessRow row;
        row.sample.pid = pid;
        row.sample.name = name;
        row.sample.uid = rig.monitor->currentUID();
        row.sample.path = std::string("/usr/bin/") + name;
        row.sample.cpuTimeNs = 1'000'000;
        rows.push_back(row);
    }
    MonitorSnapshot snapshot = rig.snapshot(0.2, rows);
    snapshot.includesProcesses = true;
    rig.monitor->apply(snapshot);
    // The inspector's tab shows the inspector, as the app registers it.
    InspectorRig inspector;
    NetworkSectionView::setInspectorViewFactory(
        [&inspector](QWidget* parent) -> QWidget* { return new TrafficInspectorView(*inspector.store, parent); });
    InMemorySettingsStore settings;
    for (const bool dark : {false, true}) {
        NetworkSectionView section(connections, *interfaces, rig.monitor.get(), nullptr, &settings);
        section.resize(1100, 720);
        test::setEnvironment(&section, dark);
        section.appsView()->select(download.clientPID());
        section.hostsView()->toggleExpanded("127.0.0.1");
        for (const NetworkTab tab : EnumCases<NetworkTab>::all) {
            section.setTab(tab);
            for (const qreal ratio : {1.0, 2.0}) {
                const QImage image = test::render(&section, ratio);
                EXPECT_FALSE(image.isNull());
                test::saveSnapshot(image, QStringLiteral("network-%1-%2-%3x.png")
                                              .arg(QString::fromUtf8(rawValue(tab).data()))
                                              .arg(dark ? "dark" : "light")
                                              .arg(static_cast<int>(ratio)));
            }
        }
        section.hide();
    }
    NetworkSectionView::setInspectorViewFactory({});
}

}  // namespace
}  // namespace zentrol

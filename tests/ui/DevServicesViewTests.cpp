// The Ports, Projects and Launch Agents views with real data from this
// machine: a Python server on a loopback port, a private Docker engine with a
// Compose project, launchd fixture trees and this machine's systemd units.
// Images go to $ZENTROL_UI_SNAPSHOT_DIR in light and dark at 1x and 2x.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QToolTip>
#include <QVBoxLayout>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/Live/SectionContext.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/MainWindow/MainWindow.h"
#include "platform/linux/PlistSettingsStore.h"
#include "tests/ui/PrivateBus.h"
#include "Zentrol/DevServices/DevModels.h"
#include "Zentrol/DevServices/DevWidgets.h"
#include "Zentrol/DevServices/LaunchAgentsView.h"
#include "Zentrol/DevServices/PortsView.h"
#include "Zentrol/DevServices/ProjectsView.h"
#include "Zentrol/Views/SignalConfirmation.h"
#include "platform/linux/DesktopEntries.h"
#include "platform/linux/LaunchItemReader.h"
#include "platform/linux/ListeningSocketReader.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeDockerEngine.h"
#include "tests/support/LiveDockerEngine.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/MonitorFakes.h"
#include "tests/ui/UiTestSupport.h"
#include "halvora/HalvoraButton.h"

namespace zentrol {
namespace {

namespace fs = std::filesystem;


void renderAll(QWidget* widget, const std::string& name) { test::renderLooks(widget, "dev-" + name); }

// The choices of a shown alert as the kit draws them, destructive first.
std::vector<std::pair<QString, HalvoraButton::Kind>> drawnKinds(const ConfirmationAlert& box)
{
    std::vector<std::pair<QString, HalvoraButton::Kind>> kinds;
    for (HalvoraButton* button : box.findChildren<HalvoraButton*>()) kinds.emplace_back(button->text(), button->kind());
    std::sort(kinds.begin(), kinds.end(), [&](const auto& a, const auto& b) {
        return a.second == HalvoraButton::Kind::destructive && b.second != HalvoraButton::Kind::destructive;
    });
    return kinds;
}

// Runs the event loop until `ready` holds (20 s at most).
template <class F>
bool spinUntil(F ready, int ms = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!ready()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

ProcessRow rowOf(pid_t pid, const std::string& name, uint32_t uid, const std::string& path)
{
    ProcessRow row;
    row.sample.pid = pid;
    row.sample.name = name;
    row.sample.uid = uid;
    row.sample.path = path;
    row.sample.cpuTimeNs = 1'000'000;
    row.sample.residentBytes = 24'000'000;
    row.sample.footprintBytes = 24'000'000;
    row.sample.startTime = LiveProcessIdentity::read(pid) ? LiveProcessIdentity::read(pid)->startTime : std::nullopt;
    return row;
}

void showRows(test::MonitorRig& rig, std::vector<ProcessRow> rows)
{
    MonitorSnapshot s = rig.snapshot(0.2, std::move(rows));
    s.includesProcesses = true;
    rig.monitor->apply(s);
}

bool listensOn(pid_t pid, uint16_t port)
{
    for (const auto& s : ListeningSocketReader::ofProcess(pid, "x", false))
        if (s.port == port) return true;
    return false;
}

struct PythonServer {
    explicit PythonServer(uint16_t port)
        : lock(port), child({"python3", "-m", "http.server", std::to_string(port), "--bind", "127.0.0.1"})
    {
        ready = test::waitFor(child, [this, port] { return listensOn(child.pid(), port); });
    }
    test::PortLock lock;
    test::ChildProcess child;
    bool ready = false;
};

TEST(PortsView, ListsAPythonServerAsThisMacOnlyAndStopsItAfterConfirmation)
{
    if (!test::onPath("python3")) GTEST_SKIP() << "no python3";
    PythonServer server(30001);
    ASSERT_TRUE(server.ready);
    test::MonitorRig rig;
    showRows(rig, {rowOf(server.child.pid(), "python3", rig.monitor->currentUID(), "/usr/bin/python3")});
    ZentrolNavigation nav;
    PortScanner scanner;
    DockerMonitor docker([] { return std::optional<DockerSocketCandidate>(); });
    PortsView view(*rig.monitor, nav, scanner, docker);
    view.resize(820, 420);
    bool scanned = false;
    scanner.scan(*rig.monitor, [&] { scanned = true; });
    ASSERT_TRUE(spinUntil([&] { return scanned; }));

    ASSERT_EQ(view.rows().size(), 1u);
    PortRowView* row = view.rows().front();
    EXPECT_EQ(row->endpointLine(), "TCP  127.0.0.1:30001");
    EXPECT_EQ(row->reachLine(), "This Mac only");
    EXPECT_TRUE(row->hasIcon()) << "the monitor holds the server's row";
    EXPECT_EQ(row->dockerName(), "") << "no container publishes the port";
    EXPECT_EQ(view.footerText(),
              "1 listening sockets from your processes \xC2\xB7 system services need admin rights and show as hidden");
    renderAll(&view, "ports");

    // Queries: a prefix finds 30001; a port nothing listens on shows the empty state.
    nav.setPortQuery("3000");
    EXPECT_EQ(view.shownSockets().size(), 1u);
    nav.setPortQuery(":5432");
    EXPECT_TRUE(view.showsEmptyState());
    EXPECT_EQ(view.emptyStateText(), "Nothing of yours is listening on 5432.");
    renderAll(&view, "ports-empty");
    nav.setPortQuery("");

    view.requestStop(row->socket());
    ASSERT_NE(view.stopConfirmation().dialog(), nullptr);
    EXPECT_FALSE(server.child.exited()) << "nothing is sent before the answer";
    renderAll(view.stopConfirmation().dialog(), "ports-confirm");
    view.stopConfirmation().confirm();
    EXPECT_EQ(server.child.endingSignal(), SIGTERM);
    EXPECT_FALSE(view.stopConfirmation().errorMessage().has_value());
}

// A socket whose process the monitor holds no row for shows no icon; the
// icon comes with the row.
TEST(PortsView, TheIconComesWithTheProcesssRow)
{
    test::MonitorRig rig;
    ZentrolNavigation nav;
    PortScanner scanner;
    DockerMonitor docker([] { return std::optional<DockerSocketCandidate>(); });
    PortsView view(*rig.monitor, nav, scanner, docker);
    const ListeningSocket socket{4242, "node", 3000, SocketProtocol::tcp, "127.0.0.1", false};
    scanner.beginScan();
    scanner.publish({{socket}, {}, {}});
    ASSERT_EQ(view.rows().size(), 1u);
    EXPECT_FALSE(view.rows().front()->hasIcon()) << "no row, no icon";
    showRows(rig, {rowOf(4242, "node", rig.monitor->currentUID(), "/usr/bin/node")});
    EXPECT_TRUE(view.rows().front()->hasIcon());
}

TEST(PortsView, StopActsOnTheProcessTheScanListedEvenIfThePidChangedHands)
{
    if (!test::onPath("python3")) GTEST_SKIP() << "no python3";
    PythonServer server(30003);
    ASSERT_TRUE(server.ready);
    test::MonitorRig rig;
    ZentrolNavigation nav;
    PortScanner scanner;
    DockerMonitor docker([] { return std::optional<DockerSocketCandidate>(); });
    PortsView view(*rig.monitor, nav, scanner, docker);

    // The scan saw another process under this pid (an earlier start time).
    ListeningSocket socket{server.child.pid(), "python3", 30003, SocketProtocol::tcp, "127.0.0.1", false};
    auto seen = *LiveProcessIdentity::read(server.child.pid());
    seen.startTime = seen.startTime->addingTimeInterval(-30);
    scanner.beginScan();
    scanner.publish({{socket}, {}, {{socket.pid, seen}}});
    view.requestStop(socket);
    view.stopConfirmation().confirm();
    EXPECT_FALSE(server.child.exited());
    EXPECT_EQ(view.stopConfirmation().errorMessage(),
              "The process has exited, and its PID now belongs to another process.");
}

// A /proc of one process listening on one TCP port, for the scan. A held
// one's socket table is a pipe: reading it waits until the test lets go.
class ScanRoot {
public:
    ScanRoot(int32_t pid, uint16_t port, uint64_t inode, bool held)
    {
        const std::string fd = dir_.file(std::to_string(pid) + "/fd");
        fs::create_directories(fd);
        fs::create_directories(dir_.file("net"));
        fs::create_symlink("socket:[" + std::to_string(inode) + "]", fd + "/3");
        table_ = QStringLiteral("  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
                                "   0: 0100007F:%1 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 %2 1\n")
                     .arg(port, 4, 16, QLatin1Char('0'))
                     .toUpper()
                     .arg(inode)
                     .toStdString();
        if (held) ::mkfifo(dir_.file("net/tcp").c_str(), 0600);
        else test::writeFile(dir_.file("net/tcp"), table_);
        held_ = held;
    }
    ~ScanRoot() { release(); }
    const std::string& path() const { return dir_.path(); }
    // The held read gets its table and the scan goes on.
    void release()
    {
        if (!held_) return;
        held_ = false;
        const int fd = ::open(dir_.file("net/tcp").c_str(), O_WRONLY);
        if (fd < 0) return;
        (void)!::write(fd, table_.data(), table_.size());
        ::close(fd);
    }

private:
    test::TempDir dir_;
    std::string table_;
    bool held_ = false;
};

// Overlapping scans both publish in the order they finish: the last to
// finish stays, and the first to finish already ends the scanning state.
TEST(PortScanner, TheScanThatFinishesLastStays)
{
    test::MonitorRig rig;
    MonitorSnapshot sample = rig.snapshot(0.1, {test::userAppRow(10, "node", 1, 1 << 20), test::userAppRow(11, "ruby", 1, 1 << 20)});
    sample.includesProcesses = true;
    rig.monitor->apply(sample);
    ASSERT_EQ(rig.monitor->rows().size(), 2u);

    PortScanner scanner;
    ScanRoot slow(10, 3000, 7001, true), quick(11, 4000, 7002, false);
    bool slowDone = false, quickDone = false;
    scanner.setProcRoot(slow.path());
    scanner.scan(*rig.monitor, [&] { slowDone = true; });
    scanner.setProcRoot(quick.path());
    scanner.scan(*rig.monitor, [&] { quickDone = true; });
    EXPECT_TRUE(scanner.isScanning());
    ASSERT_TRUE(spinUntil([&] { return quickDone; }));
    EXPECT_FALSE(slowDone);
    EXPECT_FALSE(scanner.isScanning()) << "the first to finish ends the scanning state";
    ASSERT_EQ(scanner.sockets().size(), 1u);
    EXPECT_EQ(scanner.sockets()[0].port, 4000);

    slow.release();
    ASSERT_TRUE(spinUntil([&] { return slowDone; }));
    ASSERT_EQ(scanner.sockets().size(), 1u);
    EXPECT_EQ(scanner.sockets()[0].port, 3000) << "the scan that finished last";
    EXPECT_EQ(scanner.sockets()[0].processName, "node");
}

// ---- launch agents --------------------------------------------------------

LaunchAgentsView::Loader fixtureLoader(const std::string& root)
{
    return [root](const std::vector<LaunchItemDomain>& domains, uint32_t uid) {
        const LaunchItemReader::Options options{root, "/Users/ann", "", LaunchItemProfile::macOSProfile()};
        return LaunchItemReader::load(domains, uid, options, [](const std::vector<std::string>& args) -> std::optional<std::string> {
            if (args.size() == 2 && args[1] == "system") return "disabled services = {\n\t\"com.demo.helper\" => enabled\n}\n";
            return "disabled services = {\n\t\"org.demo.sync\" => enabled\n}\n";
        });
    };
}

TEST(LaunchAgentsView, AnEnabledOverrideBeatsDisabledInTheFileAndBinaryListsAreRead)
{
    test::TempDir root;
    fs::create_directories(root.file("Users/ann/Library/LaunchAgents"));
    fs::create_directories(root.file("Library/LaunchDaemons"));
    fs::copy_file(test::fixturePath("launchitems/launchd/org.demo.sync.plist"),
                  root.file("Users/ann/Library/LaunchAgents/org.demo.sync.plist"));
    fs::copy_file(test::fixturePath("launchitems/launchd/com.demo.helper.plist"),
                  root.file("Library/LaunchDaemons/com.demo.helper.plist"));
    test::MonitorRig rig;
    LaunchAgentsView view(*rig.monitor, fixtureLoader(root.path()));
    view.resize(760, 360);
    ASSERT_TRUE(spinUntil([&] { return !view.isLoading(); }));
    ASSERT_EQ(view.items().size(), 2u);
    const auto sections = view.sections();
    ASSERT_EQ(sections.size(), 2u);
    const LaunchItem& sync = sections[0].second.front()->item();
    EXPECT_EQ(sync.label, "org.demo.sync");
    EXPECT_TRUE(sync.disabledInPlist);
    EXPECT_TRUE(sync.isEnabled()) << "the override says enabled";
    const LaunchItem& helper = sections[1].second.front()->item();
    EXPECT_EQ(helper.program, "Contents/MacOS/Helper") << "read from a binary property list";
    renderAll(&view, "launchagents-fixture");

    view.setQuery("  SYNC ");
    EXPECT_EQ(view.sections().size(), 1u);
}

// Reload pressed twice: the first load is slow, the second quick. The
// spinner goes with the first to finish, and the list the last one read.
TEST(LaunchAgentsView, TheLoadThatFinishesLastStays)
{
    test::MonitorRig rig;
    std::mutex lock;
    std::condition_variable letGo;
    bool released = false;
    // 0: the loads of the view's start; 1: the next load waits for the test; 2: the loads after it.
    std::atomic<int> phase = 0;
    std::atomic<int> held = 0;
    LaunchAgentsView view(*rig.monitor, [&](const std::vector<LaunchItemDomain>&, uint32_t) {
        int expected = 1;
        if (phase.compare_exchange_strong(expected, 2)) {
            ++held;
            std::unique_lock waiting(lock);
            letGo.wait(waiting, [&] { return released; });
            return std::vector<LaunchItem>{{"old.job", "/x/old.plist"}};
        }
        if (phase == 0) return std::vector<LaunchItem>{};
        return std::vector<LaunchItem>{{"new.job", "/x/new.plist"}};
    });
    auto release = [&] {
        std::lock_guard held(lock);
        released = true;
        letGo.notify_all();
    };
    struct Releaser {
        std::function<void()> f;
        ~Releaser() { f(); }
    } releaseAtTheEnd{release};
    view.resize(760, 360);
    view.show();
    ASSERT_TRUE(spinUntil([&] { return !view.isLoading(); }));
    QAbstractButton* reload = nullptr;
    for (auto* button : view.findChildren<QAbstractButton*>())
        if (button->accessibleName() == "Reload") reload = button;
    ASSERT_TRUE(reload);
    // The bar's spinner, beside the button (a Spinner has no meta-object of its own).
    Spinner* spinner = nullptr;
    for (auto* widget : reload->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (auto* found = dynamic_cast<Spinner*>(widget)) spinner = found;
    ASSERT_TRUE(spinner);
    auto listed = [&] {
        std::vector<std::string> labels;
        for (const auto& section : view.sections())
            for (const auto* row : section.second) labels.push_back(row->item().label);
        return labels;
    };

    phase = 1;
    reload->click();
    ASSERT_TRUE(spinUntil([&] { return held == 1; }));
    EXPECT_TRUE(spinner->isVisible()) << "loading";
    reload->click();
    ASSERT_TRUE(spinUntil([&] { return !listed().empty(); }));
    EXPECT_EQ(listed(), std::vector<std::string>{"new.job"});
    EXPECT_FALSE(spinner->isVisible()) << "the first to finish ends the loading state";



    release();
    ASSERT_TRUE(spinUntil([&] { return listed() != std::vector<std::string>{"new.job"}; }));
    EXPECT_EQ(listed(), std::vector<std::string>{"old.job"}) << "the load that finished last";
}

// The header of the section under the top edge stays pinned there while
// its rows scroll under it; the next header pushes it away.
TEST(LaunchAgentsView, TheHeaderOfTheSectionUnderTheTopEdgeStaysPinned)
{
    test::MonitorRig rig;
    LaunchAgentsView view(*rig.monitor, [](const std::vector<LaunchItemDomain>&, uint32_t) {
        std::vector<LaunchItem> items;
        for (const auto domain : {LaunchItemDomain::userAgents, LaunchItemDomain::globalDaemons})
            for (int i = 0; i < 20; ++i) {
                LaunchItem item{"org.demo." + std::string(rawValue(domain)) + "." + std::to_string(i),
                                "/x/" + std::string(rawValue(domain)) + "/" + std::to_string(i) + ".plist", domain};
                item.program = "/usr/bin/demo" + std::to_string(i);
                item.runAtLoad = i % 3 == 0;
                items.push_back(std::move(item));
            }
        return items;
    });
    view.resize(760, 400);
    view.show();
    ASSERT_TRUE(spinUntil([&] { return !view.isLoading() && view.sections().size() == 2; }));
    QTest::qWait(50);
    EXPECT_FALSE(view.pinnedSection()) << "every header in its place";
    QScrollBar* scroll = view.findChild<QScrollArea*>()->verticalScrollBar();
    scroll->setValue(300);
    EXPECT_EQ(view.pinnedSection(), LaunchItemDomain::userAgents);
    renderAll(&view, "launchagents-pinned");
    QWidget* second = view.sections()[1].second.front();
    scroll->setValue(second->y() + 200);
    EXPECT_EQ(view.pinnedSection(), LaunchItemDomain::globalDaemons);
    scroll->setValue(0);
    EXPECT_FALSE(view.pinnedSection());
}

// The list is rebuilt on every process sample: a row's menu opened before
// one arrives stays usable after its row is gone.
TEST(LaunchAgentsView, ARowsMenuOutlivesTheRebuildOfASample)
{
    test::TempDir root;
    test::MonitorRig rig;
    LaunchAgentsView view(*rig.monitor, fixtureLoader(root.path()));
    ASSERT_TRUE(spinUntil([&] { return !view.isLoading(); }));
    LaunchItem job{"org.demo.job", "/x/org.demo.job.plist"};
    view.beginLoad();
    view.publish({job});
    view.resize(760, 360);
    view.show();  // a view off screen waits for the samples until it shows
    ASSERT_EQ(view.sections().size(), 1u);
    QPointer<LaunchItemRow> row = view.sections()[0].second.front();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), row->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(row, &click);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu) << "the menu opens without holding up the event loop";
    for (int i = 0; i < 3; ++i) {
        rig.clock.advance(1);
        MonitorSnapshot sample = rig.snapshot(0.2, {test::userAppRow(4100 + i, "bash", 1, 1 << 20)});
        sample.includesProcesses = true;
        rig.monitor->apply(sample);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(row) << "the sample rebuilt the list";
    ASSERT_EQ(QApplication::activePopupWidget(), menu);
    QAction* copy = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == "Copy Label") copy = a;
    ASSERT_TRUE(copy);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(copy).center());
    EXPECT_EQ(QApplication::clipboard()->text(), "org.demo.job");
}

TEST(LaunchAgentsView, ShowsThisMachinesSystemdUnits)
{
    if (!fs::exists("/lib/systemd/system")) GTEST_SKIP() << "no systemd units installed";
    test::MonitorRig rig;
    LaunchAgentsView view(*rig.monitor, [](const std::vector<LaunchItemDomain>& d, uint32_t uid) {
        return LaunchItemReader::load(d, uid);
    });
    view.resize(900, 560);
    // The last load to finish stays: the first one ends before the wider one starts.
    ASSERT_TRUE(spinUntil([&] { return !view.isLoading(); }));
    view.setIncludeApple(true);
    ASSERT_TRUE(spinUntil([&] { return !view.isLoading() && !view.items().empty(); }));
    const bool units = std::any_of(view.items().begin(), view.items().end(),
                                   [](const LaunchItem& i) { return i.plistPath.ends_with(".service"); });
    EXPECT_TRUE(units);
    renderAll(&view, "launchagents-live");
}

// ---- containers -----------------------------------------------------------

TEST(DockerContainersSection, RefusalsOfTheFakeEngineReachTheAlert)
{
    test::TempDir dir;
    test::FakeDockerEngine engine(dir.file("d.sock"));
    const std::string id(64, 'a');
    const std::string list = R"([{"Id":")" + id + R"(","Names":["/demo-web-1"],"Image":"nginx","State":"running","Status":"Up 2 minutes",)"
                             R"("Ports":[],"Labels":{"com.docker.compose.project":"demo","com.docker.compose.service":"web"}}])";
    engine.on("GET", "/containers/json?all=1", {{test::FakeDockerEngine::response(200, list)}});
    engine.on("POST", "/containers/" + id + "/stop?t=10",
              {{test::FakeDockerEngine::response(409, R"({"message":"container is marked for removal"})", "Conflict")}});
    const DockerSocketCandidate candidate{engine.socketPath(), "Docker Engine", std::nullopt};

    DockerMonitor idle([] { return std::optional<DockerSocketCandidate>(); });
    std::optional<std::string> early;
    idle.perform(DockerContainerAction::start, DockerContainer{id, "x"}, [&](auto failure) { early = failure; });
    EXPECT_EQ(early, "Docker isn\xE2\x80\x99t running.") << "before the first poll";

    DockerMonitor monitor([candidate] { return std::optional(candidate); });
    DockerContainersSection section(monitor);
    section.resize(640, 200);
    bool polled = false;
    monitor.refresh(true, [&] { polled = true; });
    ASSERT_TRUE(spinUntil([&] { return polled; }));
    EXPECT_EQ(section.headerCount(), "1 of 1 running");
    ASSERT_EQ(section.rows().size(), 1u);

    section.handle(DockerContainerAction::stop, section.rows()[0]->container());
    ASSERT_NE(section.confirmation(), nullptr);
    EXPECT_EQ(section.confirmation()->title(), "Stop web?");
    section.confirm();
    EXPECT_TRUE(monitor.isBusy(id));
    ASSERT_TRUE(spinUntil([&] { return section.errorMessage().has_value(); }));
    EXPECT_EQ(*section.errorMessage(), "container is marked for removal");
    EXPECT_EQ(section.errorTitle(), "Couldn\xE2\x80\x99t Stop Container");

    engine.on("GET", "/containers/json?all=1", {{test::FakeDockerEngine::response(200, "not json")}});
    polled = false;
    monitor.refresh(true, [&] { polled = true; });
    ASSERT_TRUE(spinUntil([&] { return polled; }));
    EXPECT_EQ(section.panelTitle(), "Couldn\xE2\x80\x99t Read Containers");
    EXPECT_EQ(section.panelCaption(), "Docker sent a list Zentrol couldn\xE2\x80\x99t read.");
    EXPECT_EQ(monitor.containers().size(), 1u) << "the list is kept";
    // Drawn where the app shows it: in the Projects view, above the servers.
    test::MonitorRig rig;
    ZentrolNavigation nav;
    PortScanner scanner;
    ProjectsView projects(*rig.monitor, nav, scanner, monitor);
    projects.resize(760, 300);
    renderAll(&projects, "containers-failed");

    // A socket nobody answers on: the engine isn't running.
    const DockerSocketCandidate silent{dir.file("silent.sock"), "Docker Engine", std::nullopt};
    DockerMonitor stopped([silent] { return std::optional(silent); });
    polled = false;
    stopped.refresh(true, [&] { polled = true; });
    ASSERT_TRUE(spinUntil([&] { return polled; }));
    ProjectsView idleEngine(*rig.monitor, nav, scanner, stopped);
    idleEngine.resize(760, 300);
    EXPECT_EQ(idleEngine.containers()->panelTitle(), "Docker Isn\xE2\x80\x99t Running");
    EXPECT_EQ(idleEngine.containers()->panelCaption(), "Start Docker Engine to see your containers here.");
    renderAll(&idleEngine, "containers-not-running");
    EXPECT_TRUE(idleEngine.containers()->openAppButton()->isHidden()) << "this engine names no application";

    // Docker Desktop's socket, its application installed: the panel offers to open it.
    const DockerSocketCandidate desktop{dir.file("silent.sock"), "Docker Desktop", "com.docker.docker"};
    DockerMonitor desktopStopped([desktop] { return std::optional(desktop); });
    polled = false;
    desktopStopped.refresh(true, [&] { polled = true; });
    ASSERT_TRUE(spinUntil([&] { return polled; }));
    const std::string apps = dir.file("applications"), bin = dir.file("bin"), opened = dir.file("opened");
    std::filesystem::create_directories(apps);
    std::filesystem::create_directories(bin);
    test::writeFile(bin + "/docker-desktop", "#!/bin/sh\ntouch '" + opened + "'\n");
    ::chmod((bin + "/docker-desktop").c_str(), 0755);
    test::writeFile(apps + "/docker-desktop.desktop",
                    "[Desktop Entry]\nType=Application\nName=Docker Desktop\nExec=docker-desktop\n");
    const DesktopEntries none({dir.file("nothing")}, bin);
    const DesktopEntries installed({apps}, bin);
    ProjectsView withDesktop(*rig.monitor, nav, scanner, desktopStopped);
    withDesktop.resize(760, 300);
    withDesktop.containers()->setApplications(&none);
    EXPECT_TRUE(withDesktop.containers()->openAppButton()->isHidden()) << "not installed: no button";
    withDesktop.containers()->setApplications(&installed);
    QAbstractButton* open = withDesktop.containers()->openAppButton();
    EXPECT_FALSE(open->isHidden());
    EXPECT_EQ(open->text(), "Open Docker Desktop");
    renderAll(&withDesktop, "containers-not-running-open-app");
    open->click();
    EXPECT_TRUE(spinUntil([&] { return std::filesystem::exists(opened); })) << "the application was started";
}

// A refresh asked for while a poll runs is dropped, not queued; an action
// reports its result once the refresh after it shows what it did.
TEST(DockerMonitor, ARefreshDuringAPollIsDroppedAndAnActionWaitsForItsRefresh)
{
    test::TempDir dir;
    test::FakeDockerEngine engine(dir.file("d.sock"));
    const std::string id(64, 'b');
    const auto list = [&id](const char* state, const char* status) {
        return test::FakeDockerEngine::response(
            200, R"([{"Id":")" + id + R"(","Names":["/shop-db-1"],"Image":"postgres:16","State":")" + state +
                     R"(","Status":")" + status + R"(","Ports":[],"Labels":{}}])");
    };
    engine.on("GET", "/containers/json?all=1", {{list("running", "Up 2 minutes")}});
    const DockerSocketCandidate candidate{engine.socketPath(), "Docker Engine", std::nullopt};
    DockerMonitor monitor([candidate] { return std::optional(candidate); });
    const auto lists = [&] {
        const auto all = engine.requests();
        return std::count_if(all.begin(), all.end(),
                             [](const std::string& r) { return r.starts_with("GET /containers/json?all=1 "); });
    };

    std::vector<std::string> order;
    monitor.refresh(false, [&] { order.push_back("first"); });
    monitor.refresh(false, [&] { order.push_back("second"); });
    EXPECT_EQ(order, std::vector<std::string>{"second"}) << "the second is dropped at once";
    ASSERT_TRUE(spinUntil([&] { return order.size() == 2; }));
    QTest::qWait(100);
    EXPECT_EQ(lists(), 1) << "nothing was queued behind the poll";
    ASSERT_EQ(monitor.containers().size(), 1u);

    engine.on("POST", "/containers/" + id + "/stop?t=10", {{test::FakeDockerEngine::response(204, "", "No Content")}});
    engine.on("GET", "/containers/json?all=1", {{list("exited", "Exited (0) 1 second ago")}});
    std::optional<DockerContainerState> stateWhenDone;
    bool done = false;
    monitor.perform(DockerContainerAction::stop, monitor.containers().front(), [&](std::optional<std::string> failure) {
        EXPECT_FALSE(failure);
        stateWhenDone = monitor.containers().front().state;
        done = true;
    });
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_EQ(stateWhenDone, DockerContainerState::exited) << "the result came after the refresh that shows it";
}

// The actions menu offers what the container's state allows; a paused one
// offers only its id.
TEST(DockerContainerRow, MenuItemsFollowTheState)
{
    const struct {
        DockerContainerState state;
        QStringList items;
    } cases[] = {
        {DockerContainerState::running, {"Stop\u2026", "Restart\u2026", "", "Copy Container ID"}},
        {DockerContainerState::restarting, {"Stop\u2026", "Restart\u2026", "", "Copy Container ID"}},
        {DockerContainerState::paused, {"", "Copy Container ID"}},
        {DockerContainerState::exited, {"Start", "", "Copy Container ID"}},
        {DockerContainerState::created, {"Start", "", "Copy Container ID"}},
        {DockerContainerState::dead, {"Start", "", "Copy Container ID"}},
    };
    const std::string id(64, 'c');
    for (const auto& c : cases) {
        DockerContainer container{id, "shop-db-1"};
        container.state = c.state;
        DockerContainerRow row(container);
        SCOPED_TRACE(std::string(rawValue(c.state)));
        EXPECT_EQ(row.menuTitles(), c.items);
    }
    DockerContainer container{id, "shop-db-1"};
    container.state = DockerContainerState::running;
    DockerContainerRow row(container);
    std::vector<DockerContainerAction> asked;
    QObject::connect(&row, &DockerContainerRow::action, [&](DockerContainerAction a) { asked.push_back(a); });
    EXPECT_EQ(row.figuresText(), "\xE2\x80\x94%  \xE2\x80\x94") << "no reading yet";
    for (uint16_t p : {5432, 5433, 5434, 5435, 5436, 5437})
        container.ports.push_back(DockerPort{p, p, "tcp", std::nullopt});
    row.setContainer(container, std::nullopt, false);
    EXPECT_EQ(row.portChips(), (QStringList{":5432", ":5433", ":5434", ":5435", "+2"}));
    container.ports.clear();
    DockerContainerStats stats;
    stats.cpuPercent = 12.5;
    stats.memoryUsed = 300'000'000;
    stats.memoryLimit = 12'884'901'888ull;
    row.setContainer(container, stats, false);
    EXPECT_EQ(row.figuresText(), "12.5%  286 MB / 12 GB");
    EXPECT_NEAR(*row.memoryFraction(), 300'000'000 / 12'884'901'888.0, 1e-12);
    stats.memoryLimit = 0;
    row.setContainer(container, stats, false);
    EXPECT_EQ(row.memoryFraction(), std::nullopt) << "no bar against a zero limit";

    // 80 % of the limit: the bar and the figures take the attention colour.
    dev::Card card(nullptr, 12);
    auto* layout = new QVBoxLayout(&card);
    layout->setContentsMargins(12, 10, 12, 10);
    auto* busyRow = new DockerContainerRow(container, &card);
    layout->addWidget(busyRow);
    container.image = "postgres:16";
    container.status = "Up 3 hours";
    stats.memoryUsed = 858'993'459;
    stats.memoryLimit = 1'073'741'824;
    busyRow->setContainer(container, stats, false);
    card.resize(420, 62);
    renderAll(&card, "container-row-memory");
    // The row reads as one element; a stopped container has no figures to read.
    EXPECT_EQ(busyRow->accessibleName(), "shop-db-1, Up 3 hours, postgres:16, CPU 12.5 percent, memory 819 MB / 1.0 GB");
    container.state = DockerContainerState::exited;
    container.status = "Exited (0) 2 minutes ago";
    busyRow->setContainer(container, stats, false);
    EXPECT_EQ(busyRow->accessibleName(), "shop-db-1, Exited (0) 2 minutes ago, postgres:16");
    EXPECT_EQ(DockerContainerRow::memorySizeText(1'610'612'736), "1.5 GB");
    EXPECT_EQ(DockerContainerRow::memorySizeText(1'073'741'823), "1024 MB");
    row.trigger("Restart\u2026");
    row.trigger("Copy Container ID");
    EXPECT_EQ(asked, std::vector<DockerContainerAction>{DockerContainerAction::restart});
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), id);
}

// The mark at the head of a row tells the state and health, in a tooltip
// too; only running and restarting containers are titled in the primary colour.
TEST(DockerContainerRow, TheStateMarkAndTheTooltipsTellTheStateAndWhereAChipLeads)
{
    const auto withHealth = [](DockerContainerState state, const char* status) {
        DockerContainer c{std::string(64, 'd'), "shop-web-1"};
        c.state = state;
        c.status = status;
        c.image = "registry.example.com/shop/web:2.1";
        c.composeService = "web";
        return c;
    };
    const struct {
        const char* name;
        DockerContainer container;
        QString symbol, tip;
        bool secondaryTitle;
    } cases[] = {
        {"running", withHealth(DockerContainerState::running, "Up 3 hours (healthy)"), "status.normal", "Running", false},
        {"starting", withHealth(DockerContainerState::running, "Up 3 seconds (health: starting)"), "status.normal", "Running", false},
        {"unhealthy", withHealth(DockerContainerState::running, "Up 3 hours (unhealthy)"), "status.elevated", "Unhealthy", false},
        {"restarting", withHealth(DockerContainerState::restarting, "Restarting (1) 2 seconds ago"), "status.normal", "Restarting", false},
        {"paused", withHealth(DockerContainerState::paused, "Up 3 hours (Paused)"), "pause.fill", "Paused", true},
        {"paused, unhealthy", withHealth(DockerContainerState::paused, "Up 3 hours (unhealthy) (Paused)"), "pause.fill", "Unhealthy", true},
        {"exited", withHealth(DockerContainerState::exited, "Exited (0) 2 minutes ago"), "circle", "Exited", true},
        {"created", withHealth(DockerContainerState::created, "Created"), "circle", "Created", true},
        {"dead", withHealth(DockerContainerState::dead, "Dead"), "circle", "Dead", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DockerContainerRow row(c.container);
        row.resize(420, row.height());
        EXPECT_EQ(row.stateMarkSymbol(), c.symbol);
        EXPECT_EQ(row.stateMarkToolTip(), c.tip);
        EXPECT_EQ(row.toolTipAt(row.stateMarkRect().center()), c.tip);
        EXPECT_EQ(row.titleIsSecondary(), c.secondaryTitle);
        EXPECT_EQ(row.toolTipAt(QPoint(40, 12)), "shop-web-1") << "the title's tooltip is the container's name";
        EXPECT_EQ(row.toolTipAt(QPoint(40, 32)), QString::fromStdString(c.container.image + "\n" + c.container.status));
    }
    DockerContainer published = cases[0].container;
    published.ports.push_back(DockerPort{8080, 5432, "tcp", std::string("0.0.0.0")});
    DockerContainerRow row(published);
    row.resize(420, row.height());
    EXPECT_EQ(row.toolTipAt(QPoint(30, 55)), "Show port 5432 in Ports");
}

pid_t proxyFor(uint16_t port)
{
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        const pid_t pid = std::stoi(name);
        const auto id = LiveProcessIdentity::read(pid);
        if (id && id->name == "docker-proxy" && listensOn(pid, port)) return pid;
    }
    return -1;
}

// A Compose project of two services: web, an httpd published on
// 127.0.0.1:`port`, and worker, a sleeper; the containers are named
// "<prefix>-web" and "<prefix>-worker".
struct ComposePair {
    std::optional<std::string> web, worker;
};

ComposePair runComposePair(const test::LiveDockerEngine& engine, const std::string& project, const std::string& prefix,
                           uint16_t port)
{
    const auto service = [&](const std::string& name, std::vector<std::string> rest) {
        std::vector<std::string> args{"--name", prefix + "-" + name, "--label", "com.docker.compose.project=" + project,
                                      "--label", "com.docker.compose.service=" + name};
        args.insert(args.end(), rest.begin(), rest.end());
        return engine.run(args);
    };
    return {service("web", {"-p", "127.0.0.1:" + std::to_string(port) + ":8080", "zentrol-test:latest", "httpd", "-f",
                            "-p", "8080"}),
            service("worker", {"zentrol-test:latest", "sleep", "3600"})};
}

TEST(DockerLive, AComposeProjectShowsAsOneCardWithStatsActionsAndPortTags)
{
    test::LiveDockerEngine engine;
    if (!engine.running()) GTEST_SKIP() << engine.skipReason();
    const uint16_t port = 30555;
    test::PortLock portLock(port);
    const auto [web, worker] = runComposePair(engine, "zentrol-demo", "zt", port);
    ASSERT_TRUE(web && worker);

    const DockerSocketCandidate candidate{engine.socketPath(), "Docker Engine", std::nullopt};
    DockerMonitor monitor([candidate] { return std::optional(candidate); });
    test::MonitorRig rig;
    ZentrolNavigation nav;
    PortScanner scanner;
    ProjectsView projects(*rig.monitor, nav, scanner, monitor);
    projects.resize(900, 560);
    auto poll = [&] {
        bool done = false;
        monitor.refresh(true, [&] { done = true; });
        return spinUntil([&] { return done; }, 30000);
    };
    ASSERT_TRUE(poll());
    ASSERT_TRUE(poll()) << "a second poll gives CPU figures from two samples";
    ASSERT_EQ(monitor.availability().kind, DockerAvailability::Kind::running);
    DockerContainersSection* section = projects.containers();
    ASSERT_EQ(section->cards().size(), 1u) << "one Compose project, one card";
    ASSERT_EQ(section->rows().size(), 2u);
    EXPECT_EQ(section->headerCount(), "2 of 2 running");
    EXPECT_TRUE(monitor.stats().contains(*web));
    EXPECT_TRUE(monitor.stats().at(*web).memoryUsed.has_value());
    EXPECT_FALSE(section->rows()[0]->figuresText().isEmpty());
    renderAll(&projects, "projects-docker");

    auto rowFor = [&](const std::string& id) -> DockerContainerRow* {
        for (auto* row : section->rows())
            if (row->container().id == id) return row;
        return nullptr;
    };
    // Stop asks first, shows the busy mark while in flight, then the new state.
    rowFor(*worker)->trigger("Stop\u2026");
    ASSERT_NE(section->confirmation(), nullptr);
    EXPECT_EQ(section->confirmation()->title(), "Stop worker?");
    EXPECT_EQ(drawnKinds(*section->confirmation()), (std::vector<std::pair<QString, HalvoraButton::Kind>>{
                                                       {"Stop", HalvoraButton::Kind::destructive},
                                                       {"Cancel", HalvoraButton::Kind::quiet}}));
    renderAll(section->confirmation(), "docker-stop-confirmation");
    section->confirm();
    EXPECT_TRUE(monitor.isBusy(*worker));
    ASSERT_NE(rowFor(*worker), nullptr);
    EXPECT_TRUE(rowFor(*worker)->showsBusy());
    renderAll(&projects, "projects-docker-busy");
    ASSERT_TRUE(spinUntil([&] { return !monitor.isBusy(*worker) && !monitor.isRefreshing(); }, 30000));
    EXPECT_EQ(engine.state(*worker), "exited");
    ASSERT_TRUE(poll());
    EXPECT_EQ(section->headerCount(), "1 of 2 running");
    // The stopped container: the "circle" mark, its state in the tooltip, a
    // secondary title, no figures.
    DockerContainerRow* stopped = rowFor(*worker);
    EXPECT_EQ(stopped->stateMarkSymbol(), "circle");
    EXPECT_EQ(stopped->toolTipAt(stopped->stateMarkRect().center()), "Exited");
    EXPECT_TRUE(stopped->titleIsSecondary());
    EXPECT_TRUE(stopped->figuresText().isEmpty());
    EXPECT_EQ(rowFor(*web)->toolTipAt(rowFor(*web)->stateMarkRect().center()), "Running");
    renderAll(&projects, "projects-docker-stopped");

    EXPECT_EQ(rowFor(*worker)->menuTitles(), (QStringList{"Start", "", "Copy Container ID"}));
    rowFor(*worker)->trigger("Start");
    EXPECT_TRUE(monitor.isBusy(*worker)) << "a start runs without asking";
    ASSERT_TRUE(spinUntil([&] { return !monitor.isBusy(*worker); }, 30000));
    EXPECT_EQ(engine.state(*worker), "running");

    rowFor(*web)->trigger("Restart\u2026");
    EXPECT_EQ(section->confirmation()->title(), "Restart web?");
    section->confirm();
    ASSERT_TRUE(spinUntil([&] { return !monitor.isBusy(*web); }, 30000));
    EXPECT_EQ(engine.state(*web), "running");
    EXPECT_FALSE(section->errorMessage().has_value());

    // The published port's row names its container.
    const pid_t proxy = proxyFor(port);
    ASSERT_GT(proxy, 0) << "docker-proxy listens on the published port";
    showRows(rig, {rowOf(proxy, "docker-proxy", rig.monitor->currentUID(), "/usr/sbin/docker-proxy")});
    PortsView ports(*rig.monitor, nav, scanner, monitor);
    ports.resize(820, 300);
    bool scanned = false;
    scanner.scan(*rig.monitor, [&] { scanned = true; });
    ASSERT_TRUE(spinUntil([&] { return scanned; }));
    ASSERT_TRUE(poll());
    const auto rows = ports.rows();
    const auto tagged = std::find_if(rows.begin(), rows.end(), [&](PortRowView* r) { return r->socket().port == port; });
    ASSERT_NE(tagged, rows.end());
    EXPECT_EQ((*tagged)->dockerName(), "web") << "the tag shows the Compose service, the container's display name";
    EXPECT_EQ((*tagged)->dockerToolTip(), "Published by container zt-web (zentrol-test:latest)");
    EXPECT_TRUE((*tagged)->accessibleName().endsWith("Container web")) << (*tagged)->accessibleName().toStdString();
    // The web row's chip leads to that port in the Ports section.
    const QStringList chips = rowFor(*web)->portChips();
    ASSERT_EQ(chips.size(), 1);
    EXPECT_EQ(rowFor(*web)->toolTipAt(QPoint(30, 55)), "Show port " + QString::number(port) + " in Ports");
    EXPECT_TRUE(chips[0].startsWith(":" + QString::number(port))) << chips[0].toStdString();
    EXPECT_TRUE(rowFor(*worker)->portChips().isEmpty());
    rowFor(*web)->showPort(port);
    EXPECT_EQ(nav.section(), ZentrolSection::ports);
    EXPECT_EQ(nav.portQuery(), std::to_string(port));
    renderAll(&ports, "ports-docker");
}

// In the composed window against the private engine: the Projects section
// finds the engine through DOCKER_HOST, titles a stopped container in the
// secondary colour under its "circle" mark with the state as tooltip, and a
// running container's port chip opens the Ports section on that port, where
// the port's row carries the container's tag.
TEST(DockerLive, TheWindowsProjectsSectionMarksAStoppedContainerAndItsChipLeadsToPorts)
{
    test::LiveDockerEngine engine;
    if (!engine.running()) GTEST_SKIP() << engine.skipReason();
    const uint16_t port = 30556;
    test::PortLock portLock(port);
    const auto [web, worker] = runComposePair(engine, "zentrol-window", "zt-win", port);
    ASSERT_TRUE(web && worker);
    ASSERT_EQ(engine.docker({"stop", "-t", "1", *worker}), 0);
    const QByteArray savedHost = qgetenv("DOCKER_HOST");
    qputenv("DOCKER_HOST", QByteArray::fromStdString("unix://" + engine.socketPath()));
    struct RestoreHost {
        QByteArray value;
        ~RestoreHost() { value.isNull() ? qunsetenv("DOCKER_HOST") : qputenv("DOCKER_HOST", value); }
    } restore{savedHost};

    const pid_t proxy = proxyFor(port);
    ASSERT_GT(proxy, 0) << "docker-proxy listens on the published port";
    test::MonitorRig rig;
    showRows(rig, {rowOf(proxy, "docker-proxy", rig.monitor->currentUID(), "/usr/sbin/docker-proxy")});
    QTemporaryDir folder;
    PlistSettingsStore settings(folder.filePath("settings.plist").toStdString());
    AppWindows windows;
    ZentrolNavigation nav;
    MainWindow window(SectionContext{*rig.monitor, nav, *rig.timeline, settings, windows});
    window.resize(1000, 700);
    nav.setSection(ZentrolSection::projects);
    test::activate(&window);

    auto rowFor = [&](const std::string& id) -> DockerContainerRow* {
        for (auto* row : window.findChildren<DockerContainerRow*>())
            if (row->container().id == id && row->isVisible()) return row;
        return nullptr;
    };
    ASSERT_TRUE(spinUntil([&] { return rowFor(*web) && rowFor(*worker); }, 30000)) << "the section polls the engine";
    DockerContainerRow* stopped = rowFor(*worker);
    EXPECT_EQ(stopped->container().state, DockerContainerState::exited);
    EXPECT_EQ(stopped->stateMarkSymbol(), "circle");
    EXPECT_TRUE(stopped->titleIsSecondary());
    const QPoint mark = stopped->stateMarkRect().center();
    QHelpEvent help(QEvent::ToolTip, mark, stopped->mapToGlobal(mark));
    QApplication::sendEvent(stopped, &help);
    EXPECT_EQ(QToolTip::text(), "Exited");
    renderAll(window.sectionView(), "projects-window-docker");

    // The pointer on the web row's chip, then a click.
    DockerContainerRow* running = rowFor(*web);
    const QPoint onChip(30, 55);
    QHelpEvent chipHelp(QEvent::ToolTip, onChip, running->mapToGlobal(onChip));
    QApplication::sendEvent(running, &chipHelp);
    EXPECT_EQ(QToolTip::text(), "Show port " + QString::number(port) + " in Ports");
    QWidget* chips = running->childAt(onChip);
    ASSERT_NE(chips, nullptr);
    QTest::mouseClick(chips, Qt::LeftButton, {}, chips->mapFrom(running, onChip));
    EXPECT_EQ(nav.section(), ZentrolSection::ports);
    EXPECT_EQ(nav.portQuery(), std::to_string(port));
    PortRowView* tagged = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            for (auto* row : window.findChildren<PortRowView*>())
                if (row->isVisible() && row->socket().port == port && row->dockerName() == "web") tagged = row;
            return tagged != nullptr;
        },
        30000))
        << "the Ports section lists the port with its container";
    EXPECT_EQ(tagged->dockerToolTip(), "Published by container zt-win-web (zentrol-test:latest)");
    renderAll(window.sectionView(), "ports-window-docker");
}

// ---- the projects card's folder link ---------------------------------------

// In the composed window: a Python server started in a project folder shows
// as a card; its folder link opens the file manager on that folder.
TEST(ProjectsView, TheFolderLinkOfAProjectCardShowsTheFolderInTheFileManager)
{
    if (!test::onPath("python3")) GTEST_SKIP() << "no python3";
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    test::FileManagerStandIn files(bus);
    ASSERT_TRUE(files.isServing());

    test::TempDir dir;
    const std::string project = dir.file("shop");
    fs::create_directories(project + "/.git");
    const uint16_t port = 30007;
    test::PortLock lock(port);
    test::ChildProcess server({"python3", "-m", "http.server", std::to_string(port), "--bind", "127.0.0.1"}, project);
    ASSERT_TRUE(test::waitFor(server, [&] { return listensOn(server.pid(), port); }));

    test::MonitorRig rig;
    showRows(rig, {rowOf(server.pid(), "python3", rig.monitor->currentUID(), "/usr/bin/python3")});
    QTemporaryDir folder;
    PlistSettingsStore settings(folder.filePath("settings.plist").toStdString());
    AppWindows windows;
    ZentrolNavigation nav;
    MainWindow window(SectionContext{*rig.monitor, nav, *rig.timeline, settings, windows});
    nav.setSection(ZentrolSection::projects);
    test::activate(&window);
    QAbstractButton* link = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        link = window.findChild<QAbstractButton*>("projectFolder");
        return link && link->isVisible();
    })) << "the server's project card shows";
    EXPECT_EQ(link->text().toStdString(), project);
    EXPECT_EQ(link->toolTip(), "Reveal in File Manager");
    renderAll(window.sectionView(), "projects-live");
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_TRUE(test::waitOnBus([&] { return !files.shown.isEmpty(); }, 500));
    EXPECT_EQ(files.shown, QStringList{QUrl::fromLocalFile(QString::fromStdString(project)).toString()});
}

// ---- projects and the idle stop sheet -------------------------------------

TEST(ProjectsView, EmptyStatesAndProjectCards)
{
    test::MonitorRig rig;
    ZentrolNavigation nav;
    PortScanner scanner;
    DockerMonitor docker([] { return std::optional<DockerSocketCandidate>(); });
    ProjectsView view(*rig.monitor, nav, scanner, docker);
    view.resize(900, 520);
    EXPECT_TRUE(view.showsFullEmptyState());
    renderAll(&view, "projects-empty");

    DevProcess node{4821, "node", DevServerKind::node, "/home/ann/code/shop/web", {3000, 5173}, 50.0, 180'000'000, {}};
    DevProcess pg{4822, "postgres", DevServerKind::database, "/home/ann/code/shop", {5432}, 12.5, 90'000'000, {}};
    DevProcess stray{7001, "python3", DevServerKind::python, std::nullopt, {}, std::nullopt, std::nullopt, {}};
    view.setProjects({DevProject{"/home/ann/code/shop", "shop", {node, pg}}, DevProject{"", "Other", {stray}}});
    EXPECT_FALSE(view.showsFullEmptyState());
    ASSERT_EQ(view.projectCards().size(), 2u);
    renderAll(&view, "projects-cards");
}

// A server card's Stop files a quit request with the start time the scan
// read and waits for the shared confirmation; confirming re-checks that the
// pid still names that process.
TEST(ProjectsView, StopGoesThroughTheSharedConfirmationWithTheListedStartTime)
{
    test::MonitorRig rig;
    ZentrolNavigation nav;
    DockerMonitor docker([] { return std::optional<DockerSocketCandidate>(); });
    const struct {
        const char* name;
        double shift;      // seconds added to the start time the scan read
        bool knownStart;   // whether the scan could read it at all
        std::optional<std::string> error;
    } cases[] = {
        {"as listed", 0, true, std::nullopt},
        {"pid changed hands", -30, true,
         "The process has exited, and its PID now belongs to another process."},
        {"start unknown", 0, false, "The process has exited."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ChildProcess child({"sleep", "60"});
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(test::waitFor(child, [&] { return LiveProcessIdentity::read(child.pid()).has_value(); }));
        PortScanner scanner;
        ProjectsView view(*rig.monitor, nav, scanner, docker);
        PortScanResult scan;
        if (c.knownStart) {
            auto seen = *LiveProcessIdentity::read(child.pid());
            seen.startTime = seen.startTime->addingTimeInterval(c.shift);
            scan.identities[child.pid()] = seen;
        }
        scanner.beginScan();
        scanner.publish(scan);

        view.requestStop(child.pid(), "sleep");
        SignalConfirmation& confirmation = view.stopConfirmation();
        ASSERT_TRUE(confirmation.pending().has_value());
        EXPECT_EQ(confirmation.pending()->kind, PendingSignal::Kind::quit);
        ASSERT_NE(confirmation.dialog(), nullptr);
        EXPECT_EQ(confirmation.dialog()->title(), QString::fromUtf8("Quit \xE2\x80\x9Csleep\xE2\x80\x9D?"));
        EXPECT_FALSE(child.exited()) << "nothing is sent before the answer";
        confirmation.confirm();
        EXPECT_EQ(confirmation.errorMessage(), c.error);
        if (c.error) {
            QThread::msleep(200);
            EXPECT_FALSE(child.exited()) << "a refused stop sends nothing";
        } else {
            EXPECT_EQ(child.endingSignal(), SIGTERM);
        }
    }
}

// A server row's Stop pressed before a refresh and released after it (a
// scan that brings the server's new figures, then a tick) is a click on that
// row: the question names its process, with the start time its row was
// listed with, not whatever a later scan found under the pid.
TEST(ProjectsView, AStopPressedBeforeARefreshAndReleasedAfterItAsksAboutTheRowsServer)
{
    test::ChildProcess child({"sleep", "60"});
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(test::waitFor(child, [&] { return LiveProcessIdentity::read(child.pid()).has_value(); }));
    const auto identity = *LiveProcessIdentity::read(child.pid());
    test::MonitorRig rig;
    showRows(rig, {rowOf(child.pid(), "sleep", rig.monitor->currentUID(), "/usr/bin/sleep")});
    ZentrolNavigation nav;
    PortScanner scanner;
    DockerMonitor docker([] { return std::optional<DockerSocketCandidate>(); });
    ProjectsView view(*rig.monitor, nav, scanner, docker);
    view.resize(900, 520);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The section's own first pass, shown, scans this machine and groups
    // what it found (no server of a project): it goes first, so that it
    // never replaces the projects below.
    ASSERT_TRUE(spinUntil([&] { return scanner.lastScan().has_value(); }));
    for (int i = 0; i < 3; ++i) {
        QThreadPool::globalInstance()->waitForDone(5000);
        QCoreApplication::processEvents();
    }
    const auto listed = [&](double cpu) {
        DevProcess server{child.pid(), "sleep", DevServerKind::node, "/home/ann/code/shop", {3000}, cpu, 24'000'000,
                          identity.startTime};
        return std::vector<DevProject>{DevProject{"/home/ann/code/shop", "shop", {server}}};
    };
    view.setProjects(listed(1.0));
    QCoreApplication::processEvents();
    QPointer<dev::SymbolButton> stop;
    for (auto* button : view.findChildren<dev::SymbolButton*>())
        if (button->toolTip() == "Stop sleep (asks first)" && button->isVisible()) stop = button;
    ASSERT_TRUE(stop);
    // Where the user sees it, once the section has settled.
    QPoint at;
    for (int same = 0, i = 0; same < 3 && i < 200; ++i) {
        QCoreApplication::processEvents();
        ASSERT_TRUE(stop) << "the row was made anew while nothing it shows changed";
        const QPoint now = stop->mapTo(&view, stop->rect().center());
        same = now == at ? same + 1 : 0;
        at = now;
    }
    ASSERT_EQ(view.childAt(at), stop.data());

    QTest::mousePress(view.windowHandle(), Qt::LeftButton, {}, at);
    // A later scan finds another process under the pid; the grouping of it
    // isn't in yet. Then the grouped scan and a tick, and what they left
    // for deletion goes.
    auto later = identity;
    later.startTime = later.startTime->addingTimeInterval(30);
    scanner.beginScan();
    scanner.publish({{}, {}, {{child.pid(), later}}});
    view.setProjects(listed(2.5));
    showRows(rig, {rowOf(child.pid(), "sleep", rig.monitor->currentUID(), "/usr/bin/sleep")});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::mouseRelease(view.windowHandle(), Qt::LeftButton, {}, at);

    SignalConfirmation& confirmation = view.stopConfirmation();
    ASSERT_TRUE(confirmation.pending()) << "the click was lost in the refresh";
    EXPECT_EQ(confirmation.pending()->pid, child.pid());
    EXPECT_EQ(confirmation.pending()->startTime, identity.startTime) << "the row's process, as listed";
    ASSERT_TRUE(confirmation.dialog());
    EXPECT_EQ(confirmation.dialog()->title(), QString::fromUtf8("Quit \xE2\x80\x9Csleep\xE2\x80\x9D?"));
    confirmation.confirm();
    EXPECT_EQ(child.endingSignal(), SIGTERM);
}

TEST(IdleStopSheet, TitlesFollowTheChecksAndTheRowsNameTheirProjects)
{
    DevProcess a{4821, "node", DevServerKind::node, "/home/ann/code/shop", {3000, 5173}, 0.0, 180'000'000, {}};
    DevProcess b{4822, "vite", DevServerKind::node, "/home/ann/code/blog", {}, 0.0, 60'000'000, {}};
    DevProcess c{4823, "rails", DevServerKind::ruby, "/home/ann/code/api", {3001}, 0.0, std::nullopt, {}};
    const std::vector<DevProject> projects{{"/home/ann/code/shop", "shop", {a}}, {"/home/ann/code/api", "api", {c}}};
    IdleStopSheet sheet({a, b, c}, projects, {}, 1000, 4242);
    sheet.show();
    sheet.adjustSize();
    // The title the stop button paints (its own text: it draws through a
    // layer effect, out of reach of a text-catching paint device) and
    // whether it takes a click.
    const auto stopButton = [&] { return std::pair(sheet.stopButton()->text(), sheet.stopButton()->isEnabled()); };
    // A click on the box of a server's row, the row told by its PID.
    const auto clickBoxOf = [&](int32_t pid) {
        for (QCheckBox* box : sheet.findChildren<QCheckBox*>())
            if (test::paintedStrings(box->parentWidget()).join(QStringLiteral("|")).contains(QStringLiteral("PID %1").arg(pid))) {
                QTest::mouseClick(box, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no row for " << pid;
    };
    EXPECT_EQ(stopButton(), std::pair(QStringLiteral("Stop 3 Servers\u2026"), true));
    EXPECT_EQ(sheet.confirmationTitle(), "Stop 3 dev servers?");
    EXPECT_EQ(IdleStopSheet::detailText(a, projects), "shop \xC2\xB7 :3000 :5173");
    EXPECT_EQ(IdleStopSheet::detailText(b, projects), "");
    renderAll(&sheet, "idle-stop-sheet");
    clickBoxOf(4822);
    clickBoxOf(4823);
    EXPECT_EQ(stopButton(), std::pair(QStringLiteral("Stop 1 Server\u2026"), true));
    EXPECT_EQ(sheet.confirmationTitle(), "Stop 1 dev server?");
    EXPECT_EQ(sheet.confirmationMessage(), "node (PID 4821)");
    // Return presses the stop button: the confirmation asks first.
    QTest::keyClick(&sheet, Qt::Key_Return);
    ASSERT_NE(sheet.confirmation(), nullptr);
    EXPECT_EQ(sheet.confirmation()->title(), "Stop 1 dev server?");
    EXPECT_EQ(drawnKinds(*sheet.confirmation()), (std::vector<std::pair<QString, HalvoraButton::Kind>>{
                                                     {"Stop", HalvoraButton::Kind::destructive},
                                                     {"Cancel", HalvoraButton::Kind::quiet}}));
    renderAll(sheet.confirmation(), "idle-stop-confirmation");
    sheet.confirmation()->close();
    clickBoxOf(4821);
    EXPECT_EQ(stopButton(), std::pair(QStringLiteral("Stop 0 Servers\u2026"), false));

}

// A server of the user's, alive and a development server, is stopped only
// with the identity the scan recorded when it listed it: with none recorded
// it is named, not signalled; with it, it gets its SIGTERM.
TEST(IdleStopSheet, AServerWithNothingRecordedIsNamedAndNotSignalled)
{
    if (!test::onPath("python3")) GTEST_SKIP() << "no python3";
    const uint16_t port = test::freePort();
    test::ChildProcess server({"python3", "-m", "http.server", std::to_string(port), "--bind", "127.0.0.1"});
    ASSERT_TRUE(test::waitFor(server, [&] { return listensOn(server.pid(), port); }));
    const DevProcess python{server.pid(), "python3", DevServerKind::python, {}, {port}, 0.0, 20'000'000, {}};
    const uint32_t uid = static_cast<uint32_t>(::geteuid());

    IdleStopSheet unrecorded({python}, {}, {}, uid, ::getpid());
    unrecorded.stopChecked();
    EXPECT_EQ(unrecorded.errorText(), "Not stopped: python3");
    renderAll(&unrecorded, "idle-stop-sheet-error");
    QTest::qWait(200);
    EXPECT_FALSE(server.exited()) << "no signal without a recorded identity";

    const auto identity = LiveProcessIdentity::read(server.pid());
    ASSERT_TRUE(identity) << "the server still runs";
    IdleStopSheet recorded({python}, {}, {{server.pid(), *identity}}, uid, ::getpid());
    recorded.stopChecked();
    EXPECT_EQ(server.endingSignal(), SIGTERM) << "the same server, its identity recorded";
    EXPECT_EQ(recorded.errorText(), "");
}

// The banner offers the user's own servers that sat idle past the threshold;
// another user's idle server is never offered. After a stop the toast takes
// the banner's place.
TEST(ProjectsView, IdleBannerOffersOnlyTheUsersIdleServersAndShowsTheToast)
{
    test::MonitorRig rig;
    const uint32_t me = rig.monitor->currentUID();
    const Date started = rig.clock.now().addingTimeInterval(-3600);
    auto server = [&](pid_t pid, uint32_t uid) {
        ProcessRow row = rowOf(pid, "node", uid, "/usr/bin/node");
        row.sample.startTime = started;
        row.sample.residentBytes = row.sample.footprintBytes = 180'000'000;
        return row;
    };
    const auto rows = [&] { return std::vector<ProcessRow>{server(4821, me), server(4822, me + 1)}; };
    showRows(rig, rows());
    rig.clock.advance(20 * 60);
    showRows(rig, rows());  // no CPU time spent in twenty minutes

    ZentrolNavigation nav;
    PortScanner scanner;
    DockerMonitor docker([] { return std::optional<DockerSocketCandidate>(); });
    ProjectsView view(*rig.monitor, nav, scanner, docker);
    view.resize(900, 420);
    EXPECT_TRUE(view.bannerLine().isEmpty()) << "no projects, no banner";
    DevProcess mine{4821, "node", DevServerKind::node, "/home/ann/code/shop", {5173, 3000}, 0.0, 180'000'000, {}};
    DevProcess theirs{4822, "node", DevServerKind::node, "/home/bob/code/blog", {4000}, 0.0, 180'000'000, {}};
    view.setProjects({DevProject{"/home/ann/code/shop", "shop", {mine}}, DevProject{"/home/bob/code/blog", "blog", {theirs}}});
    const auto candidates = view.idleCandidates();
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].pid, 4821);
    EXPECT_EQ(view.bannerLine(), QString::fromStdString(IdleDevSummary({mine}).text()));
    EXPECT_TRUE(view.bannerLine().startsWith("1 dev server idle")) << view.bannerLine().toStdString();
    IdleStopSheet* sheet = view.openStopSheet();
    ASSERT_NE(sheet, nullptr);
    renderAll(&view, "projects-idle-banner");
    EXPECT_EQ(sheet->checked(), (std::set<int32_t>{4821}));
    EXPECT_EQ(sheet->idleLabel(4821), "idle 20 min");
    renderAll(sheet, "idle-stop-sheet-labels");

    // The open sheet follows the banner: a server that wakes up leaves the
    // list and is no longer counted, and comes back checked when idle again.
    auto busy = rows();
    busy[0].sample.cpuTimeNs = *busy[0].sample.cpuTimeNs + 900'000'000;
    rig.clock.advance(2);
    showRows(rig, busy);
    EXPECT_TRUE(sheet->candidates().empty());
    EXPECT_TRUE(sheet->checked().empty());
    EXPECT_EQ(sheet->stopButtonTitle(), "Stop 0 Servers\xE2\x80\xA6");
    rig.clock.advance(20 * 60);
    showRows(rig, busy);
    ASSERT_EQ(sheet->candidates().size(), 1u);
    EXPECT_EQ(sheet->checked(), (std::set<int32_t>{4821})) << "its check was kept";
    emit sheet->done("Freed 171.7 MB and ports 3000, 5173");
    EXPECT_EQ(view.bannerLine(), "Freed 171.7 MB and ports 3000, 5173");
    renderAll(&view, "projects-idle-toast");
    sheet->close();
    // Leaving the view ends the toast: coming back shows the banner as it is.
    view.show();
    view.hide();
    view.show();
    EXPECT_NE(view.bannerLine(), "Freed 171.7 MB and ports 3000, 5173");
}

}  // namespace
}  // namespace zentrol

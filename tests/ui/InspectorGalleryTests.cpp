// Renders the inspector in light and dark at 1x and 2x to
// $ZENTROL_UI_SNAPSHOT_DIR (when set): a real process of this machine read by
// the real readers, an app group that is a browser, an ended process and the
// empty pane.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThreadPool>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include "core/system/ZentrolFormat.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/Inspector/InspectorView.h"
#include "Zentrol/Inspector/ProcessDetailView.h"
#include "Zentrol/ProcessList/ExitedBanner.h"
#include "platform/linux/LinuxProcessReader.h"
#include "tests/support/ChildProcess.h"
#include "tests/ui/MonitorFakes.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

// Lets the monitor's loop run to its next sample and answers it with `rows`.
void nextTick(test::MonitorRig& rig, std::vector<ProcessRow> rows, double cpu = 0.2)
{
    while (rig.source->pending.empty() && rig.sleeper.fire(&rig.clock)) {
    }
    while (!rig.source->pending.empty()) rig.answer(cpu, rows);
}

struct Look {
    const char* name;
    bool dark;
    qreal ratio;
};
const Look looks[] = {{"light-1x", false, 1}, {"dark-1x", true, 1}, {"light-2x", false, 2}, {"dark-2x", true, 2}};

void settle()
{
    for (int i = 0; i < 30; ++i) {
        QThreadPool::globalInstance()->waitForDone(3000);
        QCoreApplication::processEvents();
    }
}

void renderAll(QWidget* window, const std::string& name)
{
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        test::setEnvironment(window, look.dark);
        settle();
        const QImage image = test::render(window, look.ratio);
        EXPECT_FALSE(image.isNull());
        test::saveSnapshot(image, QString::fromStdString(name + "-" + look.name + ".png"));
    }
}

// A row for a real pid, read the way the sampler reads it.
std::optional<ProcessRow> realRow(int32_t pid, double cpu)
{
    LinuxProcessReader reader;
    auto reading = reader.read(pid);
    if (!reading) return std::nullopt;
    ProcessRow row;
    row.sample = reading->sample;
    row.sample.name = reading->kernelName;
    row.sample.userName = reader.userName(row.sample.uid).value_or("root");
    row.cpuPercent = cpu;
    row.ioRates = ProcessIORates{2048, 512 * 1024, 1, 0};
    return row;
}

struct Spawned {
    pid_t pid = -1;
    explicit Spawned(std::vector<std::string> argv)
    {
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        // A group of its own, so its children go with it: one left behind
        // would hold the test's output open long after the test.
        pid = test::forkOnALastingThread([&] {
            ::setpgid(0, 0);
            ::execvp(args[0], args.data());
            ::_exit(127);
        });
    }
    ~Spawned()
    {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
};

TEST(InspectorGallery, RealProcessWithPortsChildrenAndSecrets)
{
    // A small server that listens, holds a secret on its command line and
    // runs two children of its own.
    Spawned server({"/usr/bin/python3", "-c",
                    "import socket,subprocess,time\n"
                    "s=socket.socket(); s.bind(('127.0.0.1',0)); s.listen()\n"
                    "u=socket.socket(socket.AF_INET,socket.SOCK_DGRAM); u.bind(('127.0.0.1',0))\n"
                    "a=subprocess.Popen(['sleep','300']); b=subprocess.Popen(['sleep','301'])\n"
                    "time.sleep(300)",
                    "--api-key=sk-live-1234567890abcdef", "--port", "0"});
    // Python is slow to start on a busy machine: wait for both children.
    const auto childCount = [&] {
        std::ifstream in("/proc/" + std::to_string(server.pid) + "/task/" + std::to_string(server.pid) + "/children");
        int count = 0;
        for (std::string pid; in >> pid;) ++count;
        return count;
    };
    for (int i = 0; i < 200 && childCount() < 2; ++i) ::usleep(50000);
    ASSERT_EQ(childCount(), 2);
    test::MonitorRig rig({}, nullptr, nullptr, ::getuid());
    // The real processes started on the real clock.
    rig.clock.advance(SystemClock::shared().now().timeIntervalSince(rig.clock.now()));
    rig.monitor->setSurface("main", true);
    std::vector<ProcessRow> rows;
    LinuxProcessReader reader;
    for (int32_t pid : reader.listAllPIDs())
        if (auto row = realRow(pid, pid == server.pid ? 12.5 : 0.4)) rows.push_back(*row);
    for (int i = 0; i < 24; ++i) {
        for (auto& row : rows)
            if (row.sample.pid == server.pid) {
                row.cpuPercent = 8 + 6 * std::sin(i / 2.0);
                row.sample.footprintBytes = static_cast<uint64_t>((40 + i) * 1024 * 1024);
                row.ioRates = ProcessIORates{20000.0 * (i % 5), 90000.0 * (i % 3), 0, 0};
            }
        nextTick(rig, rows, 0.3);
    }
    ZentrolNavigation navigation;
    InspectorView view(*rig.monitor, navigation);
    view.resize(400, 1300);
    navigation.setSelection(server.pid);
    settle();
    ASSERT_EQ(view.content(), InspectorView::Content::process);
    auto* detail = view.processDetail();
    EXPECT_TRUE(detail->loader().loaded());
    EXPECT_TRUE(detail->sectionTitles().contains("Listening"));
    EXPECT_TRUE(detail->sectionTitles().contains("2 child processes"));
    const auto report = detail->makeReport();
    EXPECT_EQ(report.text().find("sk-live-1234567890abcdef"), std::string::npos) << "the secret is never copied";
    renderAll(&view, "inspector-process");
    detail->setShowFiles(true);
    settle();
    renderAll(&view, "inspector-process-files");
    rig.monitor.reset();
}

ProcessRow made(int32_t pid, int32_t ppid, const std::string& name, const std::string& path, double cpu, uint64_t mb)
{
    ProcessRow row;
    row.sample.pid = pid;
    row.sample.ppid = ppid;
    row.sample.name = name;
    row.sample.path = path;
    row.sample.uid = 1000;
    row.sample.userName = "ann";
    row.sample.cpuTimeNs = 1;
    row.sample.threads = 18;
    row.sample.footprintBytes = mb * 1024 * 1024;
    row.sample.startTime = Date::fromTimeIntervalSince1970(1'749'990'000);
    row.cpuPercent = cpu;
    row.ioRates = ProcessIORates{1024, 4096, 0, 0};
    row.energyImpact = cpu * 1.1;
    return row;
}

TEST(InspectorGallery, BrowserGroup)
{
    const std::string app = "/Applications/Google Chrome.app";
    const std::string helper = app + "/Contents/Frameworks/Google Chrome Framework.framework/Helpers/";
    std::vector<ProcessRow> rows{
        made(9000, 1, "Google Chrome", app + "/Contents/MacOS/Google Chrome", 14.2, 620),
        made(9001, 9000, "Google Chrome Helper (GPU)", helper + "Google Chrome Helper (GPU).app/Contents/MacOS/x", 6.1, 310),
        made(9002, 9000, "Google Chrome Helper", helper + "Google Chrome Helper.app/Contents/MacOS/x", 0.8, 90),
        made(9003, 9000, "Google Chrome Helper (Renderer)", helper + "Google Chrome Helper (Renderer).app/Contents/MacOS/x", 22.4, 840),
        made(9004, 9000, "Google Chrome Helper (Renderer)", helper + "Google Chrome Helper (Renderer).app/Contents/MacOS/x", 3.3, 410),
        made(9005, 9000, "Google Chrome Helper (Renderer)", helper + "Google Chrome Helper (Renderer).app/Contents/MacOS/x", 0.2, 120),
    };
    std::map<int32_t, std::vector<std::string>> args{{9001, {"x", "--type=gpu-process"}},
                                                     {9002, {"x", "--type=utility"}},
                                                     {9003, {"x", "--type=renderer"}},
                                                     {9004, {"x", "--type=renderer"}},
                                                     {9005, {"x", "--type=renderer", "--extension-process"}}};
    test::MonitorRig rig;
    rig.monitor->setSurface("main", true);
    for (int i = 0; i < 20; ++i) {
        for (auto& row : rows) row.cpuPercent = *row.cpuPercent * (0.8 + 0.02 * (i % 10));
        nextTick(rig, rows, 0.4);
    }
    ASSERT_FALSE(rig.monitor->grouping().groups.empty());
    ZentrolNavigation navigation;
    InspectorView view(*rig.monitor, navigation);
    view.setBrowserArguments([args](const std::vector<ProcessRow>& members,
                                    std::function<void(PidMap<std::vector<std::string>>)> done) {
        PidMap<std::vector<std::string>> out;
        for (const auto& m : members)
            if (auto it = args.find(m.sample.pid); it != args.end()) out[m.sample.pid] = it->second;
        done(out);
    });
    view.resize(400, 1000);
    navigation.setSelection(rig.monitor->grouping().groups.front().id);
    settle();
    ASSERT_EQ(view.content(), InspectorView::Content::group);
    ASSERT_TRUE(view.groupDetail()->breakdown()->breakdown());
    renderAll(&view, "inspector-browser");
    std::vector<int32_t> selected;
    QObject::connect(&navigation, &ZentrolNavigation::selectionChanged, [&] { selected.push_back(*navigation.selection()); });
    view.groupDetail()->breakdown()->select(BrowserRole::tabs);
    settle();
    EXPECT_EQ(selected, std::vector<int32_t>{9003}) << "the largest renderer";
    rig.monitor.reset();
}

TEST(InspectorGallery, EndedProcessAndEmptyPane)
{
    test::MonitorRig rig;
    rig.monitor->setSurface("main", true);
    auto row = made(4400, 1, "build-worker", "/usr/local/bin/build-worker", 3.0, 200);
    nextTick(rig, {row});
    ZentrolNavigation navigation;
    InspectorView view(*rig.monitor, navigation);
    view.resize(380, 700);
    renderAll(&view, "inspector-empty");
    navigation.setSelection(4400);
    settle();
    const Date seen = rig.clock.now();
    nextTick(rig, {});
    settle();
    const Date gone = rig.clock.now();
    // The process ended while watched: its last details stay, under the banner.
    ASSERT_EQ(view.content(), InspectorView::Content::process);
    ASSERT_TRUE(view.processDetail()->isEnded());
    auto* banner = view.processDetail()->findChild<ExitedBanner*>();
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->isVisible());
    // It was last seen at the tick before it went, and had started then
    // as the row said.
    const auto at = [](Date date) { return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date.timeIntervalSince1970() * 1000)); };
    test::expectExitedBannerTexts(*banner, at(seen), at(gone),
                                  {QString::fromStdString(ZentrolFormat::duration(seen.timeIntervalSince(*row.sample.startTime)))});
    renderAll(&view, "inspector-ended");
    rig.monitor.reset();
}

TEST(InspectorGallery, EndedProcessWhosePidANewcomerTook)
{
    test::MonitorRig rig;
    rig.monitor->setSurface("main", true);
    auto row = made(8728, 1, "alphaspinner", "/home/ann/bin/alphaspinner", 12.0, 48);
    nextTick(rig, {row});
    ZentrolNavigation navigation;
    InspectorView view(*rig.monitor, navigation);
    view.resize(380, 700);
    view.show();  // off screen, it would wait for the next tick it sees
    navigation.setSelection(8728);
    settle();
    nextTick(rig, {row});
    // Gone, and another program started under its pid.
    auto newcomer = made(8728, 1, "intruderproc", "/tmp/intruderproc", 1.0, 6);
    newcomer.sample.startTime = rig.clock.now();
    nextTick(rig, {newcomer});
    settle();
    ASSERT_EQ(view.content(), InspectorView::Content::process);
    ASSERT_TRUE(view.processDetail()->isEnded());
    EXPECT_EQ(view.processDetail()->row().sample.name, "alphaspinner");
    renderAll(&view, "inspector-ended-pid-taken");
    rig.monitor.reset();
}

}  // namespace
}  // namespace zentrol

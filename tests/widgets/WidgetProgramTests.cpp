#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "core/common/ZentrolPaths.h"
#include "core/widget/WidgetSnapshotFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "widgets/WidgetOptions.h"
#include "widgets/WidgetTimelineHost.h"
#include "widgets/WidgetWindow.h"

namespace zentrol::widgets {
namespace {

Date at(double seconds) { return Date::fromTimeIntervalSince1970(seconds); }

ZentrolWidgetSnapshot reading(Date generated, const std::string& cpu)
{
    return ZentrolWidgetSnapshot(generated, "All calm.", 0, {{"CPU", cpu, "all cores", 0, 0.1}}, {}, {});
}

// The host moves to the stale entry when its date comes, and reloads when
// the app replaces the file or asks for a reload.
TEST(WidgetTimelineHost, FollowsTheTimelineAndTheContainer)
{
    test::TempDir dir;
    const std::string container = dir.path() + "/Group/" + std::string(WidgetSnapshotFile::appGroupID);
    Date now = at(1'700'000'000);
    WidgetTimelineHost host(SnapshotProvider(container), [&] { return now; });
    EXPECT_TRUE(host.current().snapshot.isEmpty()) << "no container yet";

    QSignalSpy changed(&host, &WidgetTimelineHost::entryChanged);
    ASSERT_TRUE(WidgetSnapshotFile::write(reading(now, "12%"), container));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.current().snapshot.isEmpty(); }, 5000))
        << "the container appeared with a snapshot";
    EXPECT_EQ(host.timeline().entries.size(), 2u);
    EXPECT_FALSE(host.current().snapshot.isStale(host.current().date));

    now = now + 601;
    host.advance();
    EXPECT_TRUE(host.current().snapshot.isStale(host.current().date));
    EXPECT_EQ(host.current().date, at(1'700'000'601));

    ASSERT_TRUE(WidgetSnapshotFile::write(reading(now, "55%"), container));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.current().snapshot.metrics[0].value == "55%"; }, 5000));

    // A reload request without a new file reads the file again too.
    const int before = changed.count();
    test::writeFile(WidgetSnapshotFile::path(container), *WidgetSnapshotFile::encode(reading(now, "77%")));
    now = now + 1;
    ASSERT_TRUE(WidgetSnapshotFile::requestReload(container, now));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.current().snapshot.metrics[0].value == "77%"; }, 5000));
    EXPECT_GT(changed.count(), before);

    // Past the reload date the host asks for a new timeline by itself.
    now = now + 1801;
    host.advance();
    EXPECT_EQ(host.timeline().reloadAt, now + 1800);
}

TEST(WidgetWindow, ATapOpensTheLinkUnderThePointer)
{
    const Date now = at(1'700'000'000);
    test::TempDir dir;
    ASSERT_TRUE(WidgetSnapshotFile::write(
        ZentrolWidgetSnapshot(now, "x", 0, {{"CPU", "1%", "d", 0, 0.1}, {"MEM", "2 GB", "d", 0, 0.2}}, {}, {}),
        dir.path()));
    WidgetTimelineHost host(SnapshotProvider(dir.path()), [&] { return now; });
    std::vector<std::string> opened;
    WidgetWindow window(host, WidgetFamily::medium, [] { return WidgetTheme{}; },
                        [&](const std::string& url) { opened.push_back(url); });
    const WidgetRendering r = window.view().layout();
    ASSERT_EQ(r.links.size(), 2u);
    window.tap(r.links[1].rect.center());
    window.tap({2, 2});
    EXPECT_EQ(opened, (std::vector<std::string>{"zentrol://open?section=overview&tile=memory",
                                                "zentrol://open?section=overview"}));
}

TEST(WidgetOptions, ParsesTheCommandLine)
{
    const auto ok = WidgetOptions::parse({"--family", "large", "--appearance", "dark", "--contrast", "increased",
                                          "--png", "/tmp/x.png", "--scale", "2", "--now", "1700000000.5", "--gallery"});
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->family, WidgetFamily::large);
    EXPECT_EQ(ok->appearance, WidgetOptions::Appearance::dark);
    EXPECT_TRUE(ok->increasedContrast);
    EXPECT_EQ(ok->png, "/tmp/x.png");
    EXPECT_EQ(ok->scale, 2);
    EXPECT_EQ(ok->now, at(1'700'000'000.5));
    EXPECT_TRUE(ok->gallery);

    const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
        {{"--family", "huge"}, "Unknown widget size “huge”: use small, medium or large."},
        {{"--family", "extraLarge"}, "Unknown widget size “extraLarge”: use small, medium or large."},
        {{"--family"}, "The option --family needs a value."},
        {{"--scale", "9"}, "The scale must be a number from 1 to 4."},
        {{"--now", "soon"}, "The time must be a number of seconds since 1970."},
        {{"--bogus"}, "Unknown option “--bogus”."},
    };
    for (const auto& [args, message] : bad) {
        SCOPED_TRACE(message);
        const auto parsed = WidgetOptions::parse(args);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error(), message);
    }
}

std::string program() { return std::string(ZENTROL_BUNDLE_OUTPUT) + "/PlugIns/zentrol-widgets"; }

// What a command run by the shell printed, and its exit status.
std::pair<int, std::string> shell(const std::string& command)
{
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {-1, ""};
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Standard output, and standard error too when asked for.
std::pair<int, std::string> run(const std::string& arguments, bool withErrors = false)
{
    const std::string errors = withErrors ? " 2>&1" : " 2>/dev/null";
    return shell("QT_QPA_PLATFORM=offscreen " + program() + " " + arguments + errors);
}

// The built program against a container as the app leaves it.
TEST(WidgetProgram, ListsTheTimelineAndRendersPNGs)
{
    test::TempDir dir;
    const double now = 1'700'000'000;
    ASSERT_TRUE(WidgetSnapshotFile::write(reading(at(now - 600), "12%"), dir.path()));

    const auto [status, out] = run("--print-timeline --container " + dir.path() + " --now 1700000000");
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, R"({"entries":[{"date":1700000000,"metrics":1,"stale":false},)"
                   R"({"date":1700000001,"metrics":1,"stale":true}],"reloadAt":1700001800})"
                   "\n");

    const std::string png = dir.path() + "/small.png";
    const auto [pngStatus, pngOut] =
        run("--family small --scale 2 --appearance dark --png " + png + " --container " + dir.path());
    EXPECT_EQ(pngStatus, 0) << pngOut;
    EXPECT_EQ(QImage(QString::fromStdString(png)).size(), QSize(340, 340));

    const auto [badStatus, badOut] = run("--family huge", true);
    EXPECT_EQ(badStatus, 64);
    EXPECT_NE(badOut.find("Unknown widget size “huge”"), std::string::npos) << badOut;
}

TEST(WidgetProgram, AnswersHelpAndSaysWhatItNeedsWithoutADisplay)
{
    test::TempDir dir;
    const std::string bare = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ZENTROL_HOME=" + dir.path() + " " + program();
    const auto [helpStatus, help] = shell(bare + " --help 2>&1");
    EXPECT_EQ(helpStatus, 0) << help;
    EXPECT_EQ(help, WidgetOptions::usage());
    const auto [shownStatus, shown] = shell(bare + " --family small 2>&1");
    EXPECT_EQ(shownStatus, 69) << shown;
    EXPECT_EQ(shown, "zentrol-widgets: There is no display to show the widget on: set DISPLAY, or render it with --png FILE.\n");
    const std::string png = dir.file("medium.png");
    const auto [pngStatus, pngOut] = shell(bare + " --png " + png + " --container " + dir.path() + " 2>&1");
    EXPECT_EQ(pngStatus, 0) << pngOut;
    EXPECT_FALSE(QImage(QString::fromStdString(png)).isNull());
}

// Plays the running app of the data folder: holds its instance lock, which
// names the socket it listens on, keeps each request line and answers that
// it was done.
class InstanceRecorder {
public:
    InstanceRecorder(const std::string& dataHome, const std::string& path)
    {
        std::filesystem::create_directories(dataHome + "/Zentrol");
        lock_ = ::open((dataHome + "/Zentrol/instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        struct flock whole{};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        if (lock_ < 0 || ::fcntl(lock_, F_OFD_SETLK, &whole) != 0) return;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        ::unlink(path.c_str());
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 4) != 0) return;
        const std::string named = path + "\n";
        if (::ftruncate(lock_, 0) != 0 || ::pwrite(lock_, named.data(), named.size(), 0) != ssize_t(named.size())) return;
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 100) <= 0) continue;
                const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0) continue;
                std::string line;
                char buffer[4096];
                pollfd c{client, POLLIN, 0};
                while (line.find('\n') == std::string::npos && ::poll(&c, 1, 2000) > 0) {
                    const ssize_t n = ::read(client, buffer, sizeof buffer);
                    if (n <= 0) break;
                    line.append(buffer, size_t(n));
                }
                if (!line.empty()) {
                    (void)!::write(client, "{\"ok\":true}\n", 12);
                    const std::lock_guard lock(mutex_);
                    lines_.push_back(line.substr(0, line.find('\n')));
                }
                ::close(client);
            }
        });
    }
    ~InstanceRecorder()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
        if (lock_ >= 0) ::close(lock_);
    }
    std::vector<std::string> lines() const
    {
        const std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    int lock_ = -1;
    int fd_ = -1;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// The widget program started bare on a private display, as a desktop's
// widget host or a login item may start it (env -i: no bus address, no
// runtime folder, no desktop environment), showing a snapshot of CPU and
// memory; a click on its first tile.
class BareWidget {
public:
    // `bin` comes first on its PATH when given.
    BareWidget(const test::TempDir& session, const std::string& zentrolHome, const std::string& bin = {})
    {
        const Date now = WidgetTimelineHost::systemClock();
        const std::string container = session.file("group");
        written_ = WidgetSnapshotFile::write(
            ZentrolWidgetSnapshot(now, "x", 0, {{"CPU", "1%", "d", 0, 0.1}, {"MEM", "2 GB", "d", 0, 0.2}}, {}, {}),
            container)
                       .hasValue();
        if (!written_) return;
        links_ = ZentrolWidgetView(SnapshotEntry{now, *WidgetSnapshotFile::read(container)}, WidgetFamily::medium,
                                   WidgetTheme{})
                     .layout()
                     .links;
        if (display_.display().empty()) return;
        std::filesystem::create_directories(session.file("home"));
        std::filesystem::create_directories(session.file("none"));
        const std::string path = (bin.empty() ? "" : bin + ":") + std::string(std::getenv("PATH"));
        widget_ = std::make_unique<test::ChildProcess>(std::vector<std::string>{
            "env", "-i", "PATH=" + path, "HOME=" + session.file("home"), "DISPLAY=" + display_.display(),
            "ZENTROL_HOME=" + zentrolHome, "XDG_DATA_DIRS=" + session.file("none"),
            "XDG_CONFIG_DIRS=" + session.file("none"), program(), "--family", "medium", "--container", container});
    }
    bool written() const { return written_; }
    const std::vector<WidgetLinkArea>& links() const { return links_; }
    const std::string& display() const { return display_.display(); }
    test::ChildProcess* widget() const { return widget_.get(); }

    // Waits for its window and clicks the first tile: the xdotool output on failure.
    std::optional<std::string> clickTheFirstTile()
    {
        if (!widget_ || links_.empty()) return "no widget";
        const std::string x = "DISPLAY=" + display_.display() + " xdotool ";
        std::string window;
        if (!test::waitFor(*widget_, [&] {
                const auto [status, found] = shell(x + "search --onlyvisible --name 'Mac Health' 2>/dev/null");
                window = found.substr(0, found.find('\n'));
                return status == 0 && !window.empty();
            }))
            return "no window";
        const QPoint at = links_[0].rect.center().toPoint();
        const auto [clicked, clickOut] = shell(x + "mousemove --window " + window + " " + std::to_string(at.x()) + " " +
                                               std::to_string(at.y()) + " click 1 2>&1");
        if (clicked != 0) return clickOut;
        return std::nullopt;
    }

private:
    bool written_ = false;
    std::vector<WidgetLinkArea> links_;
    test::PrivateXvfb display_;
    std::unique_ptr<test::ChildProcess> widget_;
};

// The widget's click in a session with no desktop environment: the real
// xdg-open finds the handler the app registered at launch (the only one
// there is) and runs it, and the link reaches the running app.
TEST(WidgetProgram, AClickOpensTheTappedReadingThroughXdgOpenAndTheRegisteredHandler)
{
    const std::string app = std::string(ZENTROL_BUNDLE_OUTPUT) + "/MacOS/Zentrol";
    if (::access(app.c_str(), X_OK) != 0) GTEST_SKIP() << "the app is not built";
    for (const char* tool : {"Xvfb", "xdotool", "xdg-open"})
        if (!test::onPath(tool)) GTEST_SKIP() << "needs " << tool << " (Xvfb, xdotool and xdg-utils)";
    test::ScopedZentrolHome home;
    test::TempDir session;
    const std::string entry = ZentrolPaths::join(ZentrolPaths::dataHome(), "applications/com.halvora.zentrol.desktop");
    {
        // The app's first start registers it for zentrol: links.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        test::ChildProcess first({app});
        ::unsetenv("QT_QPA_PLATFORM");
        ASSERT_TRUE(first.started());
        ASSERT_TRUE(test::waitFor(first, [&] { return std::filesystem::exists(entry); })) << entry;
        ::kill(first.pid(), SIGTERM);
        EXPECT_EQ(first.endingSignal(), std::nullopt);
    }
    // Its socket anywhere: a launch finds it through the lock.
    InstanceRecorder running(ZentrolPaths::dataHome(), session.file("app.sock"));

    // No desktop environment, no other applications: only what this home holds.
    BareWidget bare(session, home.path());
    ASSERT_TRUE(bare.written());
    ASSERT_GE(bare.links().size(), 1u);
    ASSERT_EQ(bare.links()[0].url, "zentrol://open?section=overview&tile=cpu");
    ASSERT_FALSE(bare.display().empty()) << "Xvfb did not start";
    ASSERT_TRUE(bare.widget() && bare.widget()->started());
    const auto failed = bare.clickTheFirstTile();
    ASSERT_EQ(failed, std::nullopt);
    ASSERT_TRUE(test::waitFor(*bare.widget(), [&] { return !running.lines().empty(); })) << "no link reached the app";
    EXPECT_EQ(running.lines().front(), R"({"activate":true,"open":["zentrol://open?section=overview&tile=cpu"]})");
    ::kill(bare.widget()->pid(), SIGTERM);
    EXPECT_EQ(bare.widget()->endingSignal(), std::nullopt);
}

// Started with neither a bus address nor a runtime folder, the widget
// program starts no session bus of its own (a stand-in dbus-launch on its
// PATH leaves a mark if it runs, at start or at the click), and its click
// hands xdg-open the bus and runtime folder it uses, the user's, so that
// xdg-open starts no bus either.
TEST(WidgetProgram, ABareLaunchStartsNoBusAndHandsXdgOpenTheBusItUses)
{
    for (const char* tool : {"Xvfb", "xdotool"})
        if (!test::onPath(tool)) GTEST_SKIP() << "needs " << tool << " (Xvfb and xdotool)";
    test::ScopedZentrolHome home;
    test::TempDir session;
    const std::string bin = session.file("bin");
    std::filesystem::create_directories(bin);
    const std::string busStarted = session.file("dbus-launch ran");
    const std::string opened = session.file("xdg-open environment");
    test::writeFile(bin + "/dbus-launch", "#!/bin/sh\necho \"$@\" >> '" + busStarted + "'\nexit 1\n");
    test::writeFile(bin + "/xdg-open", "#!/bin/sh\nenv > '" + opened + ".part' && mv '" + opened + ".part' '" + opened + "'\n");
    for (const char* tool : {"/dbus-launch", "/xdg-open"})
        std::filesystem::permissions(bin + tool, std::filesystem::perms::owner_all);

    BareWidget bare(session, home.path(), bin);
    ASSERT_TRUE(bare.written());
    ASSERT_FALSE(bare.display().empty()) << "Xvfb did not start";
    ASSERT_TRUE(bare.widget() && bare.widget()->started());
    const auto failed = bare.clickTheFirstTile();
    ASSERT_EQ(failed, std::nullopt);
    ASSERT_TRUE(test::waitFor(*bare.widget(), [&] { return std::filesystem::exists(opened); })) << "xdg-open never ran";
    std::set<std::string> environment;
    std::istringstream lines(test::readFile(opened));
    for (std::string line; std::getline(lines, line);) environment.insert(line);
    const std::string runtime = "/run/user/" + std::to_string(::getuid());
    EXPECT_TRUE(environment.contains("DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime + "/bus"));
    EXPECT_TRUE(environment.contains("XDG_RUNTIME_DIR=" + runtime));
    EXPECT_FALSE(std::filesystem::exists(busStarted))
        << "the widget ran dbus-launch " << test::readFile(busStarted) << "to start a bus of its own";
    ::kill(bare.widget()->pid(), SIGTERM);
    EXPECT_EQ(bare.widget()->endingSignal(), std::nullopt);
}

}  // namespace
}  // namespace zentrol::widgets

// The built Zentrol program, headless (QT_QPA_PLATFORM=offscreen), with a
// home of its own: what it does at launch, and what it answers on its
// single-instance socket. Launches that inherit a bare environment (a
// service, a cron job, an ssh shell) find the running app all the same.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/common/ZentrolPaths.h"
#include "core/widget/WidgetPlacementFile.h"
#include "core/widget/WidgetSnapshotFile.h"
#include "core/process/SuspendLedger.h"
#include "platform/linux/PlistSettingsStore.h"
#include "platform/linux/ProcessStartTime.h"
#include "platform/linux/SignalDelivery.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ReachableCopies.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

const std::string app = std::string(ZENTROL_BUNDLE_OUTPUT) + "/MacOS/Zentrol";
const std::string widgets = std::string(ZENTROL_BUNDLE_OUTPUT) + "/PlugIns/zentrol-widgets";

// What `zentrol-widgets --print-timeline` prints now.
std::string printedTimeline()
{
    std::string output;
    FILE* pipe = ::popen((widgets + " --print-timeline 2>/dev/null").c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    while (const size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    ::pclose(pipe);
    return output;
}

// The number of metrics of the timeline's first entry; none when it can't be read.
std::optional<int64_t> firstEntryMetrics(const std::string& printed)
{
    const auto json = nlohmann::json::parse(printed, nullptr, false);
    if (json.is_discarded() || !json.contains("entries") || json["entries"].empty()) return std::nullopt;
    const auto& first = json["entries"][0];
    if (!first.contains("metrics") || !first["metrics"].is_number_integer()) return std::nullopt;
    return first["metrics"].get<int64_t>();
}

// One JSON request on the app's socket and its answer; nothing when it does not answer.
std::optional<nlohmann::json> ask(const std::string& socketPath, const nlohmann::json& request)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    const std::string line = request.dump() + "\n";
    (void)!::write(fd, line.data(), line.size());
    timeval timeout{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string answer;
    char buffer[4096];
    while (answer.find('\n') == std::string::npos) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    const auto json = nlohmann::json::parse(answer.substr(0, answer.find('\n')), nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return json;
}

class ZentrolApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::access(app.c_str(), X_OK) != 0) GTEST_SKIP() << "the app is not built";
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    std::string socketPath() const { return home.path() + "/run/instance.sock"; }
    bool waitForSocket()
    {
        for (int i = 0; i < 400; ++i) {
            if (ask(socketPath(), {{"action", "nothing"}})) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    test::ScopedZentrolHome home;
};

// A crash (kill -9) leaves the pause journal behind: the next launch resumes
// every journalled process that is still the one paused, and only those.
TEST_F(ZentrolApp, TheNextLaunchResumesWhatAKilledRunLeftPaused)
{
    test::ChildProcess paused({"sleep", "300"}), reused({"sleep", "300"});
    ASSERT_TRUE(paused.started() && reused.started());
    for (const pid_t pid : {paused.pid(), reused.pid()}) ASSERT_EQ(sendSignal(SIGSTOP, pid).hasValue(), true);
    ASSERT_TRUE(test::waitFor(paused, [&] { return test::processState(paused.pid()) == 'T'; }));
    // Start times from the boot time the app will read, kept in its home.
    ProcessStartTime clock;
    clock.keepBootTimeIn(ZentrolPaths::bootTimeFile());
    const auto start = [&](pid_t pid) { return clock.of(pid)->timeIntervalSince1970(); };
    {
        PlistSettingsStore settings(ZentrolPaths::settingsFile());
        (void)settings.setData(SuspendLedger::defaultsKey,
                               *SuspendLedger::encode({{paused.pid(), start(paused.pid())},
                                                       {reused.pid(), start(reused.pid()) + 7}}));
    }

    test::ChildProcess zentrol({app});
    ASSERT_TRUE(zentrol.started());
    EXPECT_TRUE(test::waitFor(zentrol, [&] { return test::processState(paused.pid()) == 'S'; }));
    EXPECT_TRUE(waitForSocket());
    EXPECT_EQ(test::processState(reused.pid()), 'T') << "an entry whose start time changed is not signalled";
    EXPECT_FALSE(PlistSettingsStore(ZentrolPaths::settingsFile()).object(SuspendLedger::defaultsKey)) << "acted on once";

    ::kill(zentrol.pid(), SIGTERM);
    EXPECT_EQ(zentrol.endingSignal(), std::nullopt) << "SIGTERM ends it as a quit would";
    (void)sendSignal(SIGCONT, reused.pid());
}

TEST_F(ZentrolApp, AnswersShortcutsAndTakesLinksFromASecondLaunch)
{
    test::ChildProcess zentrol({app});
    ASSERT_TRUE(zentrol.started());
    ASSERT_TRUE(waitForSocket());

    const auto reading = ask(socketPath(), {{"action", "getMacReading"}, {"metric", "cpu"}});
    ASSERT_TRUE(reading);
    EXPECT_EQ((*reading)["ok"], true) << reading->dump();
    EXPECT_TRUE((*reading)["dialog"].get<std::string>().starts_with("CPU usage: "));
    const auto port = ask(socketPath(), {{"action", "whoIsUsingPort"}, {"port", 65536}});
    ASSERT_TRUE(port);
    EXPECT_EQ((*port)["error"], "65536 isn't a port number (1–65535).");

    // A second launch hands its link over and ends at once.
    test::ChildProcess second({app, "zentrol://port/5432"});
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.endingSignal(), std::nullopt);
    EXPECT_TRUE(second.exited());
    EXPECT_FALSE(zentrol.exited()) << "the first one runs on";

    ::kill(zentrol.pid(), SIGTERM);
    EXPECT_EQ(zentrol.endingSignal(), std::nullopt);
}

// The widget on the desktop tells the running app that it is placed; the app
// writes the snapshot at its next ticks, and the widget's timeline shows the
// live readings. When the widget goes, its placement goes with it.
TEST_F(ZentrolApp, AWidgetShownOnTheDesktopGetsTheLiveReadings)
{
    if (::access(widgets.c_str(), X_OK) != 0) GTEST_SKIP() << "the widget program is not built";
    test::ChildProcess zentrol({app});
    ASSERT_TRUE(zentrol.started());
    ASSERT_TRUE(waitForSocket());
    EXPECT_EQ(firstEntryMetrics(printedTimeline()), 0) << "no widget placed: no snapshot is written";

    test::ChildProcess widget({widgets, "--family", "medium"});
    ASSERT_TRUE(widget.started());
    const std::string container = ZentrolPaths::groupContainer(WidgetSnapshotFile::appGroupID);
    const std::string placement =
        WidgetPlacementFile::path(container, {"com.halvora.zentrol.overview", "medium", widget.pid()});
    EXPECT_TRUE(test::waitFor(widget, [&] { return std::filesystem::exists(placement); }));
    std::string printed;
    EXPECT_TRUE(test::waitFor(widget, [&] {
        printed = printedTimeline();
        return firstEntryMetrics(printed).value_or(0) > 0;
    })) << printed;
    EXPECT_NE(printed.find(R"("stale":false)"), std::string::npos) << printed;

    ::kill(widget.pid(), SIGTERM);
    EXPECT_EQ(widget.endingSignal(), std::nullopt) << "SIGTERM ends it as a quit would";
    EXPECT_FALSE(std::filesystem::exists(placement)) << "the placement goes with the widget";

    ::kill(zentrol.pid(), SIGTERM);
    EXPECT_EQ(zentrol.endingSignal(), std::nullopt);
}

// What a shell command prints.
std::string printed(const std::string& command)
{
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    while (const size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    ::pclose(pipe);
    return output;
}

// The socket that the running app of a data folder names in its lock file,
// as a launch reads it; empty while none is named.
std::string namedSocket(const std::string& dataHome)
{
    std::ifstream lock(dataHome + "/Zentrol/instance.lock");
    std::string line;
    std::getline(lock, line);
    return lock ? line : std::string();
}

// The data and config folders a launch is given, and what it inherits of a
// session; nothing else reaches it (`env -i`).
struct Folders {
    std::vector<std::string> variables;  // HOME and the data and config folders
    std::string dataHome;

    // XDG_DATA_HOME and XDG_CONFIG_HOME, as the desktop sets them.
    static Folders xdg(const test::TempDir& root)
    {
        for (const char* folder : {"home", "data", "config", "none"}) std::filesystem::create_directories(root.file(folder));
        return {{"HOME=" + root.file("home"), "XDG_DATA_HOME=" + root.file("data"),
                 "XDG_CONFIG_HOME=" + root.file("config")},
                root.file("data")};
    }
    // A ZENTROL_HOME so deep that no socket path under it fits an address.
    static Folders deepZentrolHome(const test::TempDir& root)
    {
        const std::string home = root.file(std::string(120, 'z'));
        for (const std::string& folder : {root.file("home"), home, root.file("none")})
            std::filesystem::create_directories(folder);
        return {{"HOME=" + root.file("home"), "ZENTROL_HOME=" + home}, home + "/data"};
    }
};

struct Inherited {
    bool runtimeFolder = false;  // XDG_RUNTIME_DIR, as a login session sets it
    bool display = true;
    std::string temporaryFolder = {};  // TMPDIR
    std::string otherRuntimeFolder = {};  // that folder as XDG_RUNTIME_DIR, instead of the test's
};

class BareLaunches : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::access(app.c_str(), X_OK) != 0) GTEST_SKIP() << "the app is not built";
    }

    // `argv` under `env -i` with the folders and what it inherits; programs
    // in `programsFirst` come before those on the test's PATH.
    std::vector<std::string> launch(const test::TempDir& root, const Folders& folders, const Inherited& inherited,
                                    const std::vector<std::string>& argv, const std::string& programsFirst = {})
    {
        const std::string path = std::getenv("PATH");
        std::vector<std::string> line{"env", "-i", "PATH=" + (programsFirst.empty() ? path : programsFirst + ":" + path)};
        line.insert(line.end(), folders.variables.begin(), folders.variables.end());
        // No desktop environment, no other applications: only what these folders hold.
        line.push_back("XDG_DATA_DIRS=" + root.file("none"));
        line.push_back("XDG_CONFIG_DIRS=" + root.file("none"));
        if (inherited.runtimeFolder)
            line.push_back("XDG_RUNTIME_DIR=" +
                           (inherited.otherRuntimeFolder.empty() ? runtime.path() : inherited.otherRuntimeFolder));
        if (inherited.display) line.push_back(display.empty() ? std::string("QT_QPA_PLATFORM=offscreen") : "DISPLAY=" + display);
        if (!inherited.temporaryFolder.empty()) line.push_back("TMPDIR=" + inherited.temporaryFolder);
        line.insert(line.end(), argv.begin(), argv.end());
        return line;
    }

    // Waits until the app of the data folder answers on the socket its lock names.
    static bool answers(test::ChildProcess& zentrol, const std::string& dataHome)
    {
        return test::waitFor(zentrol, [&] { return ask(namedSocket(dataHome), {{"action", "nothing"}}).has_value(); });
    }

    // The processes that show a visible window whose title starts with `title`.
    std::vector<pid_t> windowOwners(const std::string& title) const
    {
        std::vector<pid_t> owners;
        std::istringstream windows(printed("DISPLAY=" + display + " xdotool search --onlyvisible --name '^" + title +
                                           "' 2>/dev/null"));
        for (std::string window; std::getline(windows, window);) {
            const std::string pid = printed("DISPLAY=" + display + " xdotool getwindowpid " + window + " 2>/dev/null");
            if (!pid.empty()) owners.push_back(std::stoi(pid));
        }
        return owners;
    }

    test::TempDir runtime;  // mkdtemp's: this user's alone, as a session's is
    std::string display;    // the private X server's, once a test starts one
};

// The second launch inherits another environment than the first: it finds
// the first through the data folder, hands over its link (the first shows
// the link's window), and ends.
TEST_F(BareLaunches, ASecondLaunchHandsItsLinkToTheRunningAppWhateverItInherited)
{
    for (const char* tool : {"Xvfb", "xdotool", "xdg-open"})
        if (!test::onPath(tool)) GTEST_SKIP() << "needs " << tool << " (Xvfb, xdotool and xdg-utils)";
    test::PrivateXvfb server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    display = server.display();

    struct Case {
        const char* name;
        bool deepHome;
        Inherited first, second;
        bool throughXdgOpen;
    };
    const Case cases[] = {
        {"a launch without XDG_RUNTIME_DIR, the app started in a session", false, {true}, {false}, false},
        {"a session's launch, the app started without XDG_RUNTIME_DIR", false, {false}, {true}, false},
        {"a launch without a display (a cron job, an ssh shell)", false, {true}, {false, false}, false},
        {"the widget's click, through xdg-open in a bare environment", false, {true}, {false}, true},
        {"a ZENTROL_HOME deeper than a socket address holds", true, {true}, {false}, false},
    };
    const std::string link = "zentrol://open?section=settings";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir root;
        const Folders folders = c.deepHome ? Folders::deepZentrolHome(root) : Folders::xdg(root);
        // What the app says on stderr, for a launch that ends before it is up.
        const std::string said = root.file("first.stderr");
        std::vector<std::string> line{"sh", "-c", "exec \"$@\" 2>\"$0\"", said};
        // No session bus is given: the app must not start one of its own,
        // which forks it to run dbus-launch.
        const std::string busStarted = root.file("dbus-launch ran");
        std::filesystem::create_directories(root.file("bin"));
        test::writeFile(root.file("bin/dbus-launch"), "#!/bin/sh\ntouch '" + busStarted + "'\nexit 1\n");
        std::filesystem::permissions(root.file("bin/dbus-launch"), std::filesystem::perms::owner_all);
        for (std::string& word : launch(root, folders, c.first, {app}, root.file("bin"))) line.push_back(std::move(word));
        test::ChildProcess first(line);
        ASSERT_TRUE(first.started());
        const auto shows = [&](const char* title) {
            const auto owners = windowOwners(title);
            return std::find(owners.begin(), owners.end(), first.pid()) != owners.end();
        };
        ASSERT_TRUE(test::waitFor(first, [&] { return shows("Zentrol"); }))
            << "the app is up; it ended " << (first.exited() ? "early" : "not") << ", saying: " << test::readFile(said);
        EXPECT_TRUE(windowOwners("Settings").empty());
        EXPECT_FALSE(std::filesystem::exists(busStarted)) << "the app ran dbus-launch to start a session bus";

        test::ChildProcess second(
            launch(root, folders, c.second, c.throughXdgOpen ? std::vector<std::string>{"xdg-open", link}
                                                              : std::vector<std::string>{app, link}));
        ASSERT_TRUE(second.started());
        EXPECT_EQ(second.endingSignal(), std::nullopt);
        EXPECT_TRUE(second.exited()) << "the second launch ends once it has handed its link over";
        EXPECT_TRUE(test::waitFor(first, [&] { return windowOwners("Settings") == std::vector<pid_t>{first.pid()}; }))
            << "the running app shows the link's window";
        EXPECT_FALSE(first.exited()) << "the first one runs on";

        ::kill(first.pid(), SIGTERM);
        EXPECT_EQ(first.endingSignal(), std::nullopt);
    }
}

// Without a display and without ZENTROL_HOME, a second launch that inherits
// another runtime folder than the first, or none, still finds the running
// app through the lock of the data folder: it hands its link over and ends
// at once, saying nothing, as a launch from a cron job or an ssh shell does.
TEST_F(BareLaunches, ASecondLaunchFromAnotherRuntimeFolderFindsTheAppWithoutADisplay)
{
    test::TempDir elsewhere;  // another session's runtime folder, mkdtemp's as the test's
    struct Case {
        const char* name;
        Inherited first, second;
    };
    const Case cases[] = {
        {"the second launch in another session", {true}, {true, true, {}, elsewhere.path()}},
        {"the app started without a runtime folder, the second launch in a session", {false}, {true}},
        {"the app started in a session, the second launch without a runtime folder", {true}, {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir root;
        const Folders folders = Folders::xdg(root);
        test::ChildProcess first(launch(root, folders, c.first, {app}));
        ASSERT_TRUE(first.started());
        ASSERT_TRUE(answers(first, folders.dataHome)) << "the app is up";

        // What the second launch says on stderr, as a shell shows it.
        const std::string said = root.file("second.stderr");
        std::vector<std::string> line{"sh", "-c", "exec \"$@\" 2>\"$0\"", said};
        for (std::string& word : launch(root, folders, c.second, {app, "zentrol://port/5432"}))
            line.push_back(std::move(word));
        test::ChildProcess second(line);
        ASSERT_TRUE(second.started());
        EXPECT_EQ(second.exitStatus(), 0) << "it hands its link over and ends; it said: " << test::readFile(said);
        EXPECT_EQ(test::readFile(said), "");
        EXPECT_FALSE(first.exited()) << "the first one runs on";
        EXPECT_TRUE(answers(first, folders.dataHome));

        ::kill(first.pid(), SIGTERM);
        EXPECT_EQ(first.endingSignal(), std::nullopt);
    }
}

// A launch given neither a bus address nor a runtime folder (an ssh shell
// with a forwarded display, a cron job) uses no session bus: libdbus is
// never left to start one of its own through dbus-launch, whose bus would
// outlive the app. libdbus does that only where DISPLAY is set, so the
// launch inherits a DISPLAY that no server serves; the app draws offscreen.
TEST_F(BareLaunches, ALaunchWithNeitherABusNorARuntimeFolderStartsNoBus)
{
    if (std::filesystem::exists("/run/user/" + std::to_string(::getuid()) + "/bus"))
        GTEST_SKIP() << "this user's session bus is in /run/user, which a launch without a runtime folder uses";
    test::TempDir root;
    const Folders folders = Folders::xdg(root);
    const std::string busStarted = root.file("dbus-launch ran");
    std::filesystem::create_directories(root.file("bin"));
    test::writeFile(root.file("bin/dbus-launch"), "#!/bin/sh\necho \"$@\" >> '" + busStarted + "'\nexit 1\n");
    std::filesystem::permissions(root.file("bin/dbus-launch"), std::filesystem::perms::owner_all);
    const std::string said = root.file("app.stderr");
    std::vector<std::string> line{"sh", "-c", "exec \"$@\" 2>\"$0\"", said};
    const std::string nobodysDisplay = "DISPLAY=" + root.file("no-display") + ":0";
    for (std::string& word : launch(root, folders, {false}, {nobodysDisplay, app}, root.file("bin")))
        line.push_back(std::move(word));
    test::ChildProcess zentrol(line);
    ASSERT_TRUE(zentrol.started());
    ASSERT_TRUE(answers(zentrol, folders.dataHome)) << "the app is up; it said: " << test::readFile(said);
    // Up and answering a reading: what its launch asks of the session bus it
    // has asked by now.
    const std::string socket = namedSocket(folders.dataHome);
    ASSERT_TRUE(ask(socket, {{"action", "getMacReading"}, {"metric", "cpu"}}).has_value());
    EXPECT_FALSE(std::filesystem::exists(busStarted))
        << "libdbus started a session bus: dbus-launch " << test::readFile(busStarted);
    ::kill(zentrol.pid(), SIGTERM);
    EXPECT_EQ(zentrol.endingSignal(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(busStarted));
}

// A killed app leaves its socket file behind, and its lock goes with it: the
// next launch, whatever it inherits, starts the app.
TEST_F(BareLaunches, ALaunchAfterAKilledAppStartsTheApp)
{
    test::TempDir root;
    const Folders folders = Folders::xdg(root);
    test::ChildProcess killed(launch(root, folders, {true}, {app}));
    ASSERT_TRUE(killed.started());
    ASSERT_TRUE(answers(killed, folders.dataHome));
    const std::string left = namedSocket(folders.dataHome);
    ::kill(killed.pid(), SIGKILL);
    ASSERT_EQ(killed.endingSignal(), SIGKILL);
    ASSERT_TRUE(std::filesystem::exists(left)) << "the killed app's socket is left over";

    test::ChildProcess next(launch(root, folders, {false}, {app}));
    ASSERT_TRUE(next.started());
    EXPECT_TRUE(answers(next, folders.dataHome)) << "the next launch runs the app";
    EXPECT_EQ(namedSocket(folders.dataHome), left) << "in the killed one's place";
    EXPECT_FALSE(next.exited());
    ::kill(next.pid(), SIGTERM);
    EXPECT_EQ(next.endingSignal(), std::nullopt);
    EXPECT_EQ(namedSocket(folders.dataHome), "") << "nothing is named once it has quit";
    EXPECT_FALSE(std::filesystem::exists(left)) << "its socket goes with it";
}

// Launched four times at once, from a session and from bare environments:
// one app runs, and every other launch hands over to it and ends.
TEST_F(BareLaunches, LaunchesAtTheSameMomentEndAsOneApp)
{
    test::TempDir root;
    const Folders folders = Folders::xdg(root);
    std::vector<std::unique_ptr<test::ChildProcess>> launches;
    for (const bool session : {true, false, true, false})
        launches.push_back(std::make_unique<test::ChildProcess>(launch(root, folders, {session}, {app})));
    const auto running = [&] {
        return std::count_if(launches.begin(), launches.end(), [](const auto& each) { return !each->exited(); });
    };
    for (int i = 0; i < 1600 && running() > 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_EQ(running(), 1) << "one app runs";
    for (auto& each : launches) {
        if (each->exited()) {
            EXPECT_EQ(each->endingSignal(), std::nullopt);
            continue;
        }
        EXPECT_TRUE(answers(*each, folders.dataHome));
        ::kill(each->pid(), SIGTERM);
        EXPECT_EQ(each->endingSignal(), std::nullopt);
    }
}

// Another user's folder where the app would put its socket in the temporary
// folder: the app never listens inside it, and a second launch still finds
// the app.
TEST_F(BareLaunches, AFolderAnotherUserPutInTheTemporaryFolderIsNeverUsed)
{
    if (::geteuid() != 0) GTEST_SKIP() << "putting another user's folder in place needs root";
    if (std::filesystem::exists("/run/user/" + std::to_string(::getuid())))
        GTEST_SKIP() << "this user has a runtime folder under /run/user, which the app takes before the temporary folder";
    test::TempDir root, temporary;
    ASSERT_EQ(::chmod(temporary.path().c_str(), 01777), 0);
    const std::string planted = temporary.file("com.halvora.zentrol-" + std::to_string(::getuid()));
    ASSERT_EQ(::mkdir(planted.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(planted.c_str(), 0777), 0);
    ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0) << "the user nobody's";
    const Folders folders = Folders::xdg(root);
    const Inherited inherited{false, true, temporary.path()};

    test::ChildProcess zentrol(launch(root, folders, inherited, {app}));
    ASSERT_TRUE(zentrol.started());
    ASSERT_TRUE(answers(zentrol, folders.dataHome));
    const std::string socket = namedSocket(folders.dataHome);
    EXPECT_FALSE(socket.starts_with(planted + "/")) << socket;
    struct stat folder{};
    ASSERT_EQ(::lstat(std::filesystem::path(socket).parent_path().c_str(), &folder), 0) << socket;
    EXPECT_EQ(folder.st_uid, ::getuid());
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_TRUE(std::filesystem::is_empty(planted));

    test::ChildProcess second(launch(root, folders, inherited, {app, "zentrol://port/5432"}));
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.endingSignal(), std::nullopt);
    EXPECT_TRUE(second.exited()) << "the second launch hands over and ends";
    EXPECT_FALSE(zentrol.exited());

    ::kill(zentrol.pid(), SIGTERM);
    EXPECT_EQ(zentrol.endingSignal(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(socket).parent_path())) << "the folder goes with the app";
}

// An instance lock the user can neither open nor move aside (mode 000 in a
// data folder the user made read-only): the launch the user opened, or the
// session's at login with no notification service, ends with the kit's
// alert on the display, which names the file and what to do, and ends once
// it is answered; the lock stays as it was.
TEST_F(BareLaunches, ALockThatCantBeUsedOrMovedAsideIsSaidInAnAlertBeforeTheLaunchEnds)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: as root every lock opens, so the app runs as nobody";
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs setpriv to run the app as nobody";
    for (const char* tool : {"Xvfb", "xdotool"})
        if (!test::onPath(tool)) GTEST_SKIP() << "needs " << tool << " (Xvfb and xdotool)";
    test::PrivateXvfb server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    display = server.display();
    // nobody runs a copy of the app: the checkout may lie in a folder only root enters.
    const std::string bundle = ZENTROL_BUNDLE_DIR;
    const test::ReachableCopies copies({bundle + "/MacOS/Zentrol"});
    ASSERT_TRUE(copies.made());

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"opened by the user", {}},
        {"started at login, with no notification service", {"--launched-at-login"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir root;
        ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
        const std::string home = root.file("home");
        const std::string folder = home + "/data/Zentrol";
        const std::string lock = folder + "/instance.lock";
        std::filesystem::create_directories(folder);
        test::writeFile(lock, "");
        for (const std::string& each : {home, home + "/data", folder, lock}) ASSERT_EQ(::chown(each.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(lock.c_str(), 0), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
        const std::string said = root.file("stderr"), status = said + ".status";
        std::vector<std::string> line{"sh", "-c", "\"$@\" 2>\"$0\"; echo $? >\"$0.status\"", said,
                                      "/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                      "/usr/bin/env", "-i", "HOME=" + home, "ZENTROL_HOME=" + home,
                                      "PATH=/usr/bin:/bin", "DISPLAY=" + display, copies.file(bundle + "/MacOS/Zentrol")};
        line.insert(line.end(), c.arguments.begin(), c.arguments.end());
        test::ChildProcess launch(line);
        ASSERT_TRUE(launch.started());
        std::string window;
        EXPECT_TRUE(test::waitFor(launch, [&] {
            std::istringstream found(printed("DISPLAY=" + display +
                                             " xdotool search --onlyvisible --name '^Zentrol can' 2>/dev/null"));
            return static_cast<bool>(std::getline(found, window));
        })) << "no alert; the launch said: " << test::readFile(said);
        const std::string sentence = "The instance lock “" + lock + "” can’t be opened: Permission denied, and it "
                                     "couldn’t be moved aside. Remove “" + lock + "” (it holds nothing you need) or "
                                     "check that you can write in “" + folder + "”, then open Zentrol again.";
        EXPECT_FALSE(launch.exited()) << "the launch waits for the alert's answer";
        // Return answers it, once the alert takes keys.
        EXPECT_TRUE(test::waitFor(launch, [&] {
            (void)printed("DISPLAY=" + display + " xdotool key --window " + window + " Return 2>&1");
            return std::filesystem::exists(status);
        }) || launch.exited()) << "answered, the launch ends";
        EXPECT_EQ(launch.endingSignal(), std::nullopt);
        EXPECT_EQ(test::readFile(status), "1\n");
        EXPECT_TRUE(test::readFile(said).starts_with("Zentrol: " + sentence + "\n")) << test::readFile(said);
        struct stat info{};
        ASSERT_EQ(::lstat(lock.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0u) << "the lock stays as it was";
        ::chmod(folder.c_str(), 0700);
    }
}

}  // namespace
}  // namespace zentrol

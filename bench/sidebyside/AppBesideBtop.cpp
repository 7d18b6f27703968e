#include "bench/sidebyside/AppBesideBtop.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sched.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>

#include <fmt/format.h>

#include "bench/ProgramRun.h"
#include "bench/sidebyside/Peers.h"
#include "core/common/ZentrolPaths.h"
#include "core/process/ProcessColumnLayout.h"
#include "platform/linux/PlistSettingsStore.h"

namespace zentrol::bench {
namespace {

constexpr int btopUpdateMs = 1000;
constexpr double appIntervalSeconds = 1;

// The app's thread that reads the kernel's socket table for the
// per-process network figures.
constexpr std::string_view networkThread = "process-network";

// CPU milliseconds so far of a process's thread by its name; none without one.
std::optional<double> threadCPU(pid_t pid, std::string_view name)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(tasks, ec)) {
        std::ifstream comm(entry.path() / "comm");
        std::string line;
        if (!std::getline(comm, line) || line != name) continue;
        std::ifstream schedstat(entry.path() / "schedstat");
        double ns = 0;
        if (schedstat >> ns) return ns / 1e6;
    }
    return std::nullopt;
}

bool have(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

size_t runningProcessCount()
{
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) ++count;
    }
    return count;
}

void sleepSeconds(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// An X display of its own (the first free number, as Xvfb finds it, unless
// one is given) with a system tray on it, as a desktop has.
class Desktop {
public:
    explicit Desktop(const std::string& display)
    {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], 3);
        std::vector<std::string> xvfb{"Xvfb", "-displayfd", "3", "-noreset", "-screen", "0", "1600x1000x24",
                                      "-nolisten", "tcp"};
        if (!display.empty()) xvfb.insert(xvfb.begin() + 1, display);
        xvfb_ = startProgram(xvfb, {}, &actions);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        std::string number;
        char c = 0;
        while (::read(pipe[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(pipe[0]);
        if (number.empty()) return;
        display_ = ":" + number;
        tray_ = startProgram({"trayer", "--edge", "top", "--align", "right", "--height", "24", "--widthtype", "request"},
                      {"DISPLAY=" + display_});
        sleepSeconds(1);
    }
    ~Desktop()
    {
        stopProgram(tray_);
        stopProgram(xvfb_);
    }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;
    const std::string& display() const { return display_; }

private:
    pid_t xvfb_ = -1;
    pid_t tray_ = -1;
    std::string display_;
};

// The settings the app finds at launch: a 1 s interval, onboarding done, and
// optionally the network columns first in the process list.
void writeSettings(const std::string& home, bool networkColumns)
{
    const char* was = std::getenv("ZENTROL_HOME");
    const std::string previous = was ? was : "";
    ::setenv("ZENTROL_HOME", home.c_str(), 1);
    {
        std::filesystem::create_directories(std::filesystem::path(ZentrolPaths::settingsFile()).parent_path());
        PlistSettingsStore settings(ZentrolPaths::settingsFile());
        (void)settings.setDouble("zentrol.samplingInterval", appIntervalSeconds);
        (void)settings.setBool("zentrol.onboardingShown", true);
        if (networkColumns) {
            ProcessColumnLayout layout = ProcessColumnLayout::defaultLayout();
            for (const ProcessColumnID column : {ProcessColumnID::networkIn, ProcessColumnID::networkOut}) {
                layout.setVisible(column, true);
                layout.move(column, ProcessColumnID::pid);
            }
            if (const auto data = layout.encodedData()) (void)settings.setData(ProcessColumnLayout::defaultsKey, *data);
        }
    }
    if (was) ::setenv("ZENTROL_HOME", previous.c_str(), 1);
    else ::unsetenv("ZENTROL_HOME");
}

// The app with a home of its own, its main window on Processes.
class App {
public:
    // `trayOnly`: started as at login, its icon in the tray and no window.
    App(const AppBesideBtopOptions& options, const std::string& home, const Desktop& desktop, bool networkColumns,
        bool trayOnly = false)
        : display_(desktop.display())
    {
        std::filesystem::create_directories(home);
        writeSettings(home, networkColumns);
        pid_ = startProgram({options.app, trayOnly ? "--launched-at-login" : "zentrol://open?section=processes"},
                     {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb", "ZENTROL_HOME=" + home});
    }
    ~App() { stopProgram(pid_); }
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0 && ::kill(pid_, 0) == 0; }

private:
    std::string display_;
    pid_t pid_ = -1;
};

// A program of its own that opens a new loopback connection every second
// (to a listener it holds), moves 100 bytes each way on it and closes it.
// Stopped and continued between stretches.
class ConnectionMaker {
public:
    ConnectionMaker()
    {
        pid_ = ::fork();
        if (pid_ != 0) return;
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 4) != 0)
            ::_exit(1);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        char bytes[100] = {};
        for (;;) {
            const int client = ::socket(AF_INET, SOCK_STREAM, 0);
            if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                const int server = ::accept(listener, nullptr, nullptr);
                (void)!::write(client, bytes, sizeof bytes);
                (void)!::read(server, bytes, sizeof bytes);
                (void)!::write(server, bytes, sizeof bytes);
                (void)!::read(client, bytes, sizeof bytes);
                ::close(server);
            }
            ::close(client);
            ::sleep(1);
        }
    }
    ~ConnectionMaker()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ConnectionMaker(const ConnectionMaker&) = delete;
    ConnectionMaker& operator=(const ConnectionMaker&) = delete;
    bool started() const { return pid_ > 0; }
    void pause() const { ::kill(pid_, SIGSTOP); }
    void resume() const { ::kill(pid_, SIGCONT); }

private:
    pid_t pid_ = -1;
};

// The CPU milliseconds per second of the app and of btop over one stretch,
// and the refreshes btop drew in it per second.
struct Stretch {
    double appMsPerSecond = 0, btopMsPerSecond = 0, btopRefreshesPerSecond = 0;
};
std::optional<Stretch> stretch(pid_t app, const Btop& btop, double seconds)
{
    const auto app0 = readCPU(app);
    const auto btop0 = readCPU(btop.pid());
    const uint64_t frames0 = btop.frames();
    const auto start = std::chrono::steady_clock::now();
    sleepSeconds(seconds);
    const auto app1 = readCPU(app);
    const auto btop1 = readCPU(btop.pid());
    const uint64_t frames = btop.frames() - frames0;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!app0 || !app1 || !btop0 || !btop1) return std::nullopt;
    return Stretch{cpuBetween(*app0, *app1) / elapsed, cpuBetween(*btop0, *btop1) / elapsed,
                   static_cast<double>(frames) / elapsed};
}

}  // namespace

std::string coresText()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return "unknown";
    std::string list;
    const int machine = static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));
    int allowed = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &set)) continue;
        ++allowed;
        int last = cpu;
        while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &set)) ++last;
        allowed += last - cpu;
        list += (list.empty() ? "" : ",") + (last > cpu ? fmt::format("{}-{}", cpu, last) : std::to_string(cpu));
        cpu = last;
    }
    return fmt::format("{} of the machine's {} ({})", allowed, machine, list);
}

bool pinToCores(const std::string& list)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    size_t at = 0;
    while (at < list.size()) {
        const size_t comma = std::min(list.find(',', at), list.size());
        const std::string part = list.substr(at, comma - at);
        const size_t dash = part.find('-');
        char* end = nullptr;
        const long first = std::strtol(part.c_str(), &end, 10);
        const long last = dash == std::string::npos ? first : std::strtol(part.c_str() + dash + 1, &end, 10);
        if (part.empty() || first < 0 || last < first || last >= CPU_SETSIZE) return false;
        for (long cpu = first; cpu <= last; ++cpu) CPU_SET(static_cast<int>(cpu), &set);
        at = comma + 1;
    }
    return CPU_COUNT(&set) > 0 && ::sched_setaffinity(0, sizeof set, &set) == 0;
}

std::vector<double> AppCase::ratios() const
{
    std::vector<double> out;
    for (size_t i = 0; i < appMsPerSecond.size() && i < btopMsPerSecond.size(); ++i)
        out.push_back(btopMsPerSecond[i] > 0 ? appMsPerSecond[i] / btopMsPerSecond[i] : 0);
    return out;
}

double AppCase::ratio() const { return median(ratios()); }

double AppCase::btopMsPerRefresh() const
{
    std::vector<double> out;
    for (size_t i = 0; i < btopMsPerSecond.size() && i < btopRefreshesPerSecond.size(); ++i)
        if (btopRefreshesPerSecond[i] > 0) out.push_back(btopMsPerSecond[i] / btopRefreshesPerSecond[i]);
    return median(out);
}

std::vector<double> LoopbackCase::changes() const
{
    std::vector<double> out;
    for (size_t i = 0; i < withMsPerSecond.size() && i + 1 < withoutMsPerSecond.size(); ++i) {
        const double around = (withoutMsPerSecond[i] + withoutMsPerSecond[i + 1]) / 2;
        out.push_back(around > 0 ? withMsPerSecond[i] / around - 1 : 0);
    }
    return out;
}

double LoopbackCase::change() const { return median(changes()); }

std::vector<double> LoopbackCase::networkShares() const
{
    std::vector<double> out;
    for (size_t i = 0; i < networkWithMsPerSecond.size() && i + 1 < networkWithoutMsPerSecond.size() &&
                       i + 1 < withoutMsPerSecond.size();
         ++i) {
        const double app = (withoutMsPerSecond[i] + withoutMsPerSecond[i + 1]) / 2;
        const double around = (networkWithoutMsPerSecond[i] + networkWithoutMsPerSecond[i + 1]) / 2;
        out.push_back(app > 0 ? (networkWithMsPerSecond[i] - around) / app : 0);
    }
    return out;
}

double LoopbackCase::networkShare() const { return median(networkShares()); }

double LoopbackCase::networkNoise() const
{
    std::vector<double> out;
    for (size_t i = 0; i + 1 < networkWithoutMsPerSecond.size() && i + 1 < withoutMsPerSecond.size(); ++i) {
        const double app = (withoutMsPerSecond[i] + withoutMsPerSecond[i + 1]) / 2;
        if (app > 0) out.push_back(std::fabs(networkWithoutMsPerSecond[i + 1] - networkWithoutMsPerSecond[i]) / app);
    }
    return median(out);
}

double LoopbackCase::noise() const
{
    std::vector<double> out;
    for (size_t i = 0; i + 1 < withoutMsPerSecond.size(); ++i) {
        const double a = withoutMsPerSecond[i], b = withoutMsPerSecond[i + 1];
        if (a > 0 && b > 0) out.push_back(std::fabs(b - a) / ((a + b) / 2));
    }
    return median(out);
}

AppBesideBtopResult measureAppBesideBtop(const AppBesideBtopOptions& options)
{
    AppBesideBtopResult result;
    result.btopUpdateMs = btopUpdateMs;
    result.cores = coresText();
    result.appIntervalSeconds = appIntervalSeconds;
    result.loopbackSeconds = options.loopbackSeconds;
    result.loopbackRounds = options.loopbackRounds;
    for (const char* program : {"Xvfb", "trayer", "btop"})
        if (!have(program)) result.problems.push_back(fmt::format("{} is not installed (bench/setup installs it)", program));
    if (::access(options.app.c_str(), X_OK) != 0) result.problems.push_back("the app is not built: " + options.app);
    if (!result.problems.empty()) return result;

    const Desktop desktop(options.display);
    if (desktop.display().empty()) {
        result.problems.push_back("Xvfb did not start");
        return result;
    }
    const Btop btop(options.scratch + "/btop", btopUpdateMs);
    sleepSeconds(2);
    if (!btop.running()) {
        result.problems.push_back("btop could not be started");
        return result;
    }

    const auto measure = [&](const App& app, AppCase c) {
        for (int round = 0; round < options.rounds; ++round)
            if (const auto s = stretch(app.pid(), btop, options.seconds)) {
                c.appMsPerSecond.push_back(s->appMsPerSecond);
                c.btopMsPerSecond.push_back(s->btopMsPerSecond);
                c.btopRefreshesPerSecond.push_back(s->btopRefreshesPerSecond);
            }
        if (c.appMsPerSecond.empty()) result.problems.push_back(c.name + ": the app or btop ended");
        else result.cases.push_back(std::move(c));
    };

    {
        std::fprintf(stderr, "the app with its window on Processes…\n");
        const App app(options, options.scratch + "/app-window", desktop, false);
        sleepSeconds(options.warmup);
        if (!app.running()) {
            result.problems.push_back("the app did not keep running");
            return result;
        }
        // The open window stays ahead of btop: under its CPU at the same refresh.
        measure(app, AppCase{"main window on Processes", runningProcessCount(), {}, {}, 1.0});
        {
            std::fprintf(stderr, "…with %d sleeping processes more…\n", options.extra);
            const Sleepers sleepers(options.extra);
            sleepSeconds(options.warmup);
            measure(app, AppCase{fmt::format("main window on Processes, +{} sleepers", sleepers.size()), runningProcessCount(),
                                 {}, {}, 1.0});
        }
    }
    {
        // A desktop without a window manager cannot close the window as a
        // person does; the app started at login shows only its icon.
        std::fprintf(stderr, "the app with only its tray icon…\n");
        const App app(options, options.scratch + "/app-tray", desktop, false, true);
        sleepSeconds(options.warmup);
        measure(app, AppCase{"tray only (started at login, no window)", runningProcessCount(), {}, {}, 0.1});
    }
    {
        std::fprintf(stderr, "the app with its network columns, and a program making a connection a second…\n");
        const App app(options, options.scratch + "/app-network", desktop, true);
        const ConnectionMaker maker;
        if (!maker.started()) {
            result.problems.push_back("the connection maker could not be started");
            return result;
        }
        maker.pause();
        sleepSeconds(options.warmup);
        LoopbackCase loopback;
        loopback.processes = runningProcessCount();
        // The app's CPU per second over a stretch, all of it and its
        // socket-table thread's.
        const auto measureApp = [&]() -> std::optional<std::pair<double, double>> {
            const auto all0 = readCPU(app.pid());
            const auto network0 = threadCPU(app.pid(), networkThread);
            const auto start = std::chrono::steady_clock::now();
            sleepSeconds(options.loopbackSeconds);
            const auto all1 = readCPU(app.pid());
            const auto network1 = threadCPU(app.pid(), networkThread);
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!all0 || !all1) return std::nullopt;
            return std::pair{cpuBetween(*all0, *all1) / elapsed,
                             network0 && network1 ? (*network1 - *network0) / elapsed : 0.0};
        };
        const auto without = [&] {
            const auto m = measureApp();
            if (!m) return false;
            loopback.withoutMsPerSecond.push_back(m->first);
            loopback.networkWithoutMsPerSecond.push_back(m->second);
            return true;
        };
        bool running = without();
        for (int round = 0; running && round < options.loopbackRounds; ++round) {
            maker.resume();
            const auto with = measureApp();
            maker.pause();
            if (!with) break;
            loopback.withMsPerSecond.push_back(with->first);
            loopback.networkWithMsPerSecond.push_back(with->second);
            running = without();
        }
        if (loopback.withMsPerSecond.empty() || !running) result.problems.push_back("the loopback case: the app ended");
        else result.loopback = std::move(loopback);
    }
    return result;
}

void printAppBesideBtop(const AppBesideBtopResult& r)
{
    const auto rounds = [](const std::vector<double>& values, const char* format) {
        std::string out;
        for (const double v : values) out += (out.empty() ? "" : " ") + fmt::format(fmt::runtime(format), v);
        return out;
    };
    fmt::print("\nThe app beside btop, both refreshing every second (app interval {:.0f} s, btop update_ms = {}); CPU "
               "milliseconds per second, medians of the rounds (each round in brackets). Cores: {}.\n\n",
               r.appIntervalSeconds, r.btopUpdateMs, r.cores);
    // The ratio rests on btop's own cost: its CPU per refresh it drew, and
    // how many it drew, say how fast the peer runs on this machine now.
    fmt::print("| case | processes | Zentrol CPU ms/s | btop CPU ms/s (update_ms = {}) | btop CPU ms per refresh | btop "
               "refreshes/s | ratio | goal | verdict |\n"
               "|---|---:|---:|---:|---:|---:|---:|---|---|\n",
               r.btopUpdateMs);
    for (const AppCase& c : r.cases)
        fmt::print("| {} | {} | {:.2f} | {:.2f} | {:.2f} | {:.2f} | {:.2f} [{}] | under {:g}× btop | {} |\n", c.name,
                   c.processes, median(c.appMsPerSecond), median(c.btopMsPerSecond), c.btopMsPerRefresh(),
                   median(c.btopRefreshesPerSecond), c.ratio(), rounds(c.ratios(), "{:.2f}"), c.goal,
                   c.ratio() < c.goal ? "met" : "NOT met");
    if (r.loopback) {
        const LoopbackCase& l = *r.loopback;
        const auto percents = [&](std::vector<double> values) {
            for (double& v : values) v *= 100;
            return rounds(values, "{:+.1f} %");
        };
        // The whole app's change decides when it stands out of its noise;
        // else the socket-table thread's added share does.
        const bool whole = l.valid();
        const double change = whole ? l.change() : l.networkShare();
        // The app reads the socket table every tick while it shows network
        // columns: a thread that did nothing tells that they are not shown.
        const bool tableRead = median(l.networkWithoutMsPerSecond) > 0.05 || median(l.networkWithMsPerSecond) > 0.05;
        const std::string verdict =
            !tableRead ? std::string("not valid: the socket-table thread did no work, so the network columns are not shown")
            : !whole && !l.networkValid()
                ? std::string("not valid: both noises reach the goal")
                : std::string(change < l.goal ? "met" : "NOT met") +
                      (whole ? " (the whole app)" : " (by the socket-table thread's added share)");
        fmt::print("\n| case | processes | Zentrol CPU ms/s without | with | change of the whole app | its noise | socket-table "
                   "thread ms/s without → with | its added share of the app's CPU | its noise | goal | verdict |\n"
                   "|---|---:|---:|---:|---:|---:|---:|---:|---:|---|---|\n"
                   "| one new loopback connection a second from another program (network columns shown) | {} | {:.2f} "
                   "[{}] | {:.2f} [{}] | {:+.1f} % [{}] | {:.1f} % | {:.2f} → {:.2f} | {:+.1f} % [{}] | {:.1f} % | < {:.0f} % "
                   "| {} |\n",
                   l.processes, median(l.withoutMsPerSecond), rounds(l.withoutMsPerSecond, "{:.2f}"),
                   median(l.withMsPerSecond), rounds(l.withMsPerSecond, "{:.2f}"), l.change() * 100,
                   percents(l.changes()), l.noise() * 100, median(l.networkWithoutMsPerSecond),
                   median(l.networkWithMsPerSecond), l.networkShare() * 100, percents(l.networkShares()),
                   l.networkNoise() * 100, l.goal * 100, verdict);
        fmt::print("\n{} rounds of {:.0f} s with connections, each set against the mean of the stretches without before "
                   "and after it; a noise is the median difference between neighbouring stretches without.\n",
                   r.loopbackRounds, r.loopbackSeconds);
    }
    for (const std::string& problem : r.problems) fmt::print("\nNot measured: {}\n", problem);
}

}  // namespace zentrol::bench

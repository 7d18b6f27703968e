// Zentrol beside the tools people compare it with, in one run, at this
// machine's process count and again with extra sleeping processes:
//
//   - a sampling tick (every machine-wide reading and every process) beside
//     one btop refresh, both every 100 ms for the same stretch, as CPU time
//     per refresh; the difference between the two process counts, divided by
//     the processes added, is what one more process costs each of them;
//   - `zentrol status` beside `ps -e`, `zentrol ports` beside `ss -ltnp`,
//     as the CPU time (user + system) of each run;
//   - `zentrol --version` as the wall time from start to exit, beside
//     /bin/true;
//   - the running app beside btop, both refreshing every second: its main
//     window on Processes (at both process counts) and only its tray icon,
//     as the ratio of their CPU times in the same stretches, and how much one
//     new loopback connection a second from another program moves the app's
//     CPU (bench/sidebyside/AppBesideBtop.h).
//
// Runs alternate between the two sides, and each figure is the median of
// its runs. `zentrol status` waits one second between its two readings, as
// rates need; the CPU time is what the work costs.
//
// Options: --rounds N (runs of each command per level, 11), --extra N
// (sleeping processes added for the second level, 500), --seconds S (length
// of each tick/refresh stretch, 4), --stretches N (stretches per side and
// level, 3), --zentrol PATH (the program to run; the one of this build by
// default), --no-btop; for the running app: --app PATH (the Zentrol of this
// build by default), --app-seconds S (each stretch, 30), --app-rounds N (3),
// --app-warmup S (70), --loopback-seconds S (each stretch of the loopback case,
// 20), --loopback-rounds N (6), --no-app; --cores LIST (such as "8-11": the
// run and all it starts stay on those CPUs, away from other work), --display
// :N (the X display to start for the app; the first free one by default).
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "bench/ProgramRun.h"
#include "bench/sidebyside/AppBesideBtop.h"
#include "bench/sidebyside/Peers.h"
#include "platform/linux/LinuxProcessReader.h"
#include "platform/linux/ProcStat.h"
#include "platform/linux/ProcessStartTime.h"
#include "services/SamplingEngine.h"

extern char** environ;

namespace {

using namespace zentrol;
using bench::Btop;
using bench::median;
using Clock = std::chrono::steady_clock;

struct Options {
    int rounds = 11;
    int extra = 500;
    double seconds = 4;
    int stretches = 3;
    std::string zentrol;
    bool btop = true;
    bench::AppBesideBtopOptions app;
    bool runApp = true;
    std::string cores;
};

double milliseconds(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; }

using Scratch = bench::BenchHome;

using Run = bench::ProgramRun;
constexpr auto run = bench::runProgram;

using bench::Sleepers;

size_t processCount() { return LinuxProcessReader().listAllPIDs().size(); }

double threadCPUms()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
}

// CPU milliseconds of one full sampling tick, ticking every 100 ms for `seconds`.
double tickCost(SamplingEngine& engine, double seconds)
{
    const int ticks = std::max(1, static_cast<int>(seconds / 0.1));
    double cpu = 0;
    auto next = Clock::now();
    for (int i = 0; i < ticks; ++i) {
        next += std::chrono::milliseconds(100);
        const double before = threadCPUms();
        const auto snapshot = engine.sample(HostReadings::all(), true);
        cpu += threadCPUms() - before;
        if (snapshot.rows.empty()) std::fputs("a tick read no processes\n", stderr);
        std::this_thread::sleep_until(next);
    }
    return cpu / ticks;
}

struct Level {
    size_t processes = 0;
    double tickMs = 0;
    std::optional<double> btopMs;
    double statusMs = 0, psMs = 0;
    double portsMs = 0, ssMs = 0;
    double versionWallMs = 0, versionCPUMs = 0, trueWallMs = 0;
};

Level measure(const Options& options, const std::string& home)
{
    Level level;
    level.processes = processCount();

    std::optional<Btop> btop;
    if (options.btop) {
        btop.emplace(home, 100);
        std::this_thread::sleep_for(std::chrono::seconds(2));  // past its start-up
        if (!btop->running()) {
            std::fputs("btop could not be started; install it with bench/setup\n", stderr);
            btop.reset();
        }
    }
    std::vector<double> ticks, refreshes;
    {
        // The engine keeps files of every process open, and a program
        // started from here would inherit them all and close them at exec:
        // it is gone before anything is started.
        SamplingEngine engine;
        engine.sample(HostReadings::all(), true);
        for (int i = 0; i < options.stretches; ++i) {
            ticks.push_back(tickCost(engine, options.seconds));
            if (btop)
                if (const auto cost = btop->refreshCost(options.seconds)) refreshes.push_back(*cost);
        }
    }
    btop.reset();
    level.tickMs = median(ticks);
    if (!refreshes.empty()) level.btopMs = median(refreshes);

    std::vector<double> status, ps, ports, ss, version, versionCPU, truth;
    const auto add = [](std::vector<double>& to, const std::optional<Run>& r, bool wall, const char* what) {
        if (!r) fmt::print(stderr, "{} could not be run\n", what);
        else to.push_back(wall ? r->wallMs : r->cpuMs);
    };
    for (int i = 0; i < options.rounds; ++i) {
        add(status, run({options.zentrol, "status"}), false, "zentrol status");
        add(ps, run({"ps", "-e", "-o", "pid,ppid,uid,rss,vsz,nlwp,time,comm"}), false, "ps");
        add(ports, run({options.zentrol, "ports"}), false, "zentrol ports");
        add(ss, run({"ss", "-ltnp"}), false, "ss");
        const auto v = run({options.zentrol, "--version"});
        add(version, v, true, "zentrol --version");
        add(versionCPU, v, false, "zentrol --version");
        add(truth, run({"/bin/true"}), true, "/bin/true");
    }
    level.statusMs = median(status);
    level.psMs = median(ps);
    level.portsMs = median(ports);
    level.ssMs = median(ss);
    level.versionWallMs = median(version);
    level.versionCPUMs = median(versionCPU);
    level.trueWallMs = median(truth);
    return level;
}

void printLevel(const char* name, const Level& l)
{
    fmt::print("| {} | {} | {:.2f} | {} | {:.2f} | {:.2f} | {:.2f} | {:.2f} | {:.2f} | {:.2f} |\n", name, l.processes, l.tickMs,
               l.btopMs ? fmt::format("{:.2f}", *l.btopMs) : "–", l.statusMs, l.psMs, l.portsMs, l.ssMs,
               l.versionWallMs, l.trueWallMs);
}

const char* verdict(bool met) { return met ? "met" : "NOT met"; }

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--rounds") options.rounds = std::max(1, std::atoi(value().c_str()));
        else if (a == "--extra") options.extra = std::max(1, std::atoi(value().c_str()));
        else if (a == "--seconds") options.seconds = std::max(0.5, std::atof(value().c_str()));
        else if (a == "--stretches") options.stretches = std::max(1, std::atoi(value().c_str()));
        else if (a == "--zentrol") options.zentrol = value();
        else if (a == "--no-btop") options.btop = false;
        else if (a == "--app") options.app.app = value();
        else if (a == "--app-seconds") options.app.seconds = std::max(1.0, std::atof(value().c_str()));
        else if (a == "--app-rounds") options.app.rounds = std::max(1, std::atoi(value().c_str()));
        else if (a == "--app-warmup") options.app.warmup = std::max(0.0, std::atof(value().c_str()));
        else if (a == "--loopback-seconds") options.app.loopbackSeconds = std::max(1.0, std::atof(value().c_str()));
        else if (a == "--loopback-rounds") options.app.loopbackRounds = std::max(1, std::atoi(value().c_str()));
        else if (a == "--no-app") options.runApp = false;
        else if (a == "--cores") options.cores = value();
        else if (a == "--display") options.app.display = value();
        else {
            fmt::print(stderr, "unknown option {}\n", a);
            return 2;
        }
    }
    if (!options.cores.empty() && !bench::pinToCores(options.cores)) {
        fmt::print(stderr, "--cores {}: no CPU of that list can be used\n", options.cores);
        return 2;
    }
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    if (options.zentrol.empty())
        options.zentrol = (self.parent_path().parent_path() / "Zentrol.app/Contents/Helpers/zentrol").string();
    if (options.app.app.empty())
        options.app.app = (self.parent_path().parent_path() / "Zentrol.app/Contents/MacOS/Zentrol").string();
    options.app.extra = options.extra;
    const Scratch scratch;
    if (scratch.path.empty()) {
        std::fputs("no temporary folder\n", stderr);
        return 1;
    }
    // The programs keep their settings and state in the scratch folder.
    ::setenv("ZENTROL_HOME", scratch.path.c_str(), 1);

    fmt::print(stderr, "measuring at this machine's process count…\n");
    const Level today = measure(options, scratch.path);
    fmt::print(stderr, "starting {} sleeping processes…\n", options.extra);
    Level loaded;
    {
        const Sleepers sleepers(options.extra);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        fmt::print(stderr, "measuring with them…\n");
        loaded = measure(options, scratch.path);
    }

    fmt::print("Cores: {}.\n\n", bench::coresText());
    fmt::print("| level | processes | tick ms | btop refresh ms (update_ms = 100) | zentrol status CPU ms | ps -e CPU ms | zentrol ports "
               "CPU ms | ss -ltnp CPU ms | zentrol --version wall ms | /bin/true wall ms |\n");
    fmt::print("|---|---|---|---|---|---|---|---|---|---|\n");
    printLevel("today", today);
    printLevel("+ sleepers", loaded);

    const double added = static_cast<double>(loaded.processes) - static_cast<double>(today.processes);
    const double tickPer = added > 0 ? (loaded.tickMs - today.tickMs) * 1000 / added : 0;
    fmt::print("\n| goal | measured | verdict |\n|---|---|---|\n");
    if (today.btopMs && loaded.btopMs && added > 0) {
        const double btopPer = (*loaded.btopMs - *today.btopMs) * 1000 / added;
        fmt::print("| tick cost per added process ≤ ½ btop's | {:.1f} µs vs btop {:.1f} µs ({:.2f}×) | {} |\n", tickPer,
                   btopPer, btopPer > 0 ? tickPer / btopPer : 0, verdict(tickPer <= btopPer / 2));
    } else {
        fmt::print("| tick cost per added process ≤ ½ btop's | {:.1f} µs (btop not measured) | – |\n", tickPer);
    }
    for (const Level* l : {&today, static_cast<const Level*>(&loaded)}) {
        const char* name = l == &today ? "today" : "+ sleepers";
        fmt::print("| `zentrol status` CPU ≤ `ps -e` ({}) | {:.2f} vs {:.2f} ms ({:.2f}×) | {} |\n", name, l->statusMs,
                   l->psMs, l->psMs > 0 ? l->statusMs / l->psMs : 0, verdict(l->statusMs <= l->psMs));
        fmt::print("| `zentrol ports` CPU ≤ `ss -ltnp` ({}) | {:.2f} vs {:.2f} ms ({:.2f}×) | {} |\n", name, l->portsMs,
                   l->ssMs, l->ssMs > 0 ? l->portsMs / l->ssMs : 0, verdict(l->portsMs <= l->ssMs));
        fmt::print("| `zentrol --version` under 3 ms ({}) | {:.2f} ms wall, {:.2f} ms CPU (/bin/true {:.2f} ms) | {} |\n",
                   name, l->versionWallMs, l->versionCPUMs, l->trueWallMs, verdict(l->versionWallMs < 3));
    }
    if (options.runApp) {
        options.app.scratch = scratch.path;
        const auto app = bench::measureAppBesideBtop(options.app);
        bench::printAppBesideBtop(app);
    }
    return 0;
}

// The running app beside btop over the same processes in the same 60 s, at
// the same refresh: the app samples every second with the main window
// showing Processes, headless under its own Xvfb; btop runs in a tmux pane
// with update_ms = 1000 (its default is 2000). Both are read from
// /proc/PID/stat (user + system time, with the children each waited for).
// Counters: app_cpu_s, btop_cpu_s and their ratio (the target is at most
// 0.5), btop_update_ms, and the app's resident memory at the end. The app
// runs a minute before the measured one: its first minute, while every
// row's trend grows, is not its steady state.
// A second run adds 500 sleeping processes. Needs Xvfb, tmux and btop
// (scripts/test installs them); it reports nothing without them.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/ProgramRun.h"
#include "core/common/ZentrolPaths.h"
#include "platform/linux/PlistSettingsStore.h"


namespace {

using namespace std::chrono_literals;
using zentrol::bench::startProgram;
using zentrol::bench::stopProgram;

const std::string appPath = std::string(ZENTROL_BUNDLE_OUTPUT) + "/MacOS/Zentrol";

// User + system seconds of a process and its waited-for children.
std::optional<double> cpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(close + 2));
    std::vector<std::string> f;
    for (std::string field; fields >> field;) f.push_back(field);
    // After the name: state is field 3, utime 14, stime 15, cutime 16, cstime 17.
    if (f.size() < 15) return std::nullopt;
    const double ticks = std::stod(f[11]) + std::stod(f[12]) + std::stod(f[13]) + std::stod(f[14]);
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double residentMiB(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

bool have(const char* program) { return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0; }

std::optional<pid_t> btopPane(const std::string& session)
{
    FILE* pipe = ::popen(("tmux list-panes -t " + session + " -F '#{pane_pid}' 2>/dev/null").c_str(), "r");
    if (!pipe) return std::nullopt;
    char line[64] = {};
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    if (!got) return std::nullopt;
    return static_cast<pid_t>(std::atoi(line));
}

void BM_AppBesideBtop(benchmark::State& state)
{
    if (!have("Xvfb") || !have("tmux") || !have("btop") || ::access(appPath.c_str(), X_OK) != 0) {
        state.SkipWithError("needs Xvfb, tmux, btop and the built app");
        return;
    }
    const int extraSleepers = static_cast<int>(state.range(0));
    const std::string home = std::filesystem::temp_directory_path() / ("zentrol-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    ::setenv("ZENTROL_HOME", home.c_str(), 1);
    {
        zentrol::PlistSettingsStore settings(zentrol::ZentrolPaths::settingsFile());
        (void)settings.setDouble("zentrol.samplingInterval", 1);
        (void)settings.setBool("zentrol.onboardingShown", true);
    }
    const std::string display = ":" + std::to_string(90 + ::getpid() % 100);
    const pid_t xvfb = startProgram({"Xvfb", display, "-noreset", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"});
    std::this_thread::sleep_for(1s);

    std::vector<pid_t> sleepers;
    for (int i = 0; i < extraSleepers; ++i) sleepers.push_back(startProgram({"sleep", "600"}));

    // btop at the app's pace, from a configuration of the run's own.
    constexpr int btopUpdateMs = 1000;
    const std::string btopHome = home + "/btop";
    std::filesystem::create_directories(btopHome + "/config/btop");
    std::ofstream(btopHome + "/config/btop/btop.conf") << "update_ms = " << btopUpdateMs << "\n";
    const std::string session = "zentrol-bench-btop-" + std::to_string(::getpid());
    (void)std::system(("tmux new-session -d -s " + session + " -x 200 -y 50 'env HOME=" + btopHome +
                       " XDG_CONFIG_HOME=" + btopHome + "/config btop'")
                          .c_str());
    const pid_t app = startProgram({appPath, "zentrol://open?section=processes"},
                            {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "ZENTROL_HOME=" + home});
    std::this_thread::sleep_for(70s);  // both past their start-up, the app past its first minute
    const auto btop = btopPane(session);

    for (auto _ : state) {
        const auto app0 = cpuSeconds(app);
        const auto btop0 = btop ? cpuSeconds(*btop) : std::nullopt;
        std::this_thread::sleep_for(60s);
        const auto app1 = cpuSeconds(app);
        const auto btop1 = btop ? cpuSeconds(*btop) : std::nullopt;
        if (!app0 || !app1 || !btop0 || !btop1) {
            state.SkipWithError("a process ended early");
            break;
        }
        state.counters["app_cpu_s"] = *app1 - *app0;
        state.counters["btop_cpu_s"] = *btop1 - *btop0;
        state.counters["ratio"] = (*btop1 - *btop0) > 0 ? (*app1 - *app0) / (*btop1 - *btop0) : 0;
        state.counters["app_rss_mib"] = residentMiB(app);
        state.counters["extra_sleepers"] = extraSleepers;
        state.counters["btop_update_ms"] = btopUpdateMs;
    }

    stopProgram(app);
    (void)std::system(("tmux kill-session -t " + session + " 2>/dev/null").c_str());
    for (const pid_t pid : sleepers) stopProgram(pid);
    stopProgram(xvfb);
    std::filesystem::remove_all(home);
}
BENCHMARK(BM_AppBesideBtop)->Arg(0)->Arg(500)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

// The zentrol command beside the tools people reach for instead, in one run:
// `zentrol status` beside `ps aux`, `zentrol top` beside `top -b -n 1`, and
// `zentrol ports` beside `ss -ltnp`. Each iteration runs both, output read to
// the end; the counters give the wall time and CPU time of each and their
// ratios. zentrol's status and top wait one second between their two
// readings, as rates need; the CPU time is what the work costs.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Cost {
    double wallMs = 0;
    double cpuMs = 0;
};

// The zentrol program of this build, beside the benchmarks' folder.
std::string zentrolPath()
{
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "Zentrol.app/Contents/Helpers/zentrol").string();
}

// A home of its own, so the runs leave nothing in the user's folders; gone
// when the benchmark ends.
struct BenchHome {
    std::string path;
    BenchHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zentrol-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~BenchHome()
    {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

const std::string& benchHome()
{
    static const BenchHome home;
    return home.path;
}

// One run with its output read to the end; nothing when it failed.
std::optional<Cost> run(std::vector<std::string> argv)
{
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (spawned != 0) {
        ::close(pipe[0]);
        return std::nullopt;
    }
    char buffer[65536];
    while (::read(pipe[0], buffer, sizeof buffer) > 0) {
    }
    ::close(pipe[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const auto wall = std::chrono::steady_clock::now() - start;
    if (!WIFEXITED(status)) return std::nullopt;
    const double cpuUs = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    return Cost{std::chrono::duration<double, std::milli>(wall).count(), cpuUs / 1000};
}

void sideBySide(benchmark::State& state, const std::string& command, std::vector<std::string> other)
{
    if (benchHome().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    ::setenv("ZENTROL_HOME", benchHome().c_str(), 1);
    Cost zentrol, baseline;
    for (auto _ : state) {
        const auto ours = run({zentrolPath(), command});
        const auto theirs = run(other);
        if (!ours || !theirs) {
            state.SkipWithError(ours ? "the other tool could not be run" : "zentrol could not be run");
            return;
        }
        zentrol.wallMs += ours->wallMs;
        zentrol.cpuMs += ours->cpuMs;
        baseline.wallMs += theirs->wallMs;
        baseline.cpuMs += theirs->cpuMs;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["zentrol_wall_ms"] = zentrol.wallMs / runs;
    state.counters["other_wall_ms"] = baseline.wallMs / runs;
    state.counters["wall_ratio"] = baseline.wallMs > 0 ? zentrol.wallMs / baseline.wallMs : 0;
    state.counters["zentrol_cpu_ms"] = zentrol.cpuMs / runs;
    state.counters["other_cpu_ms"] = baseline.cpuMs / runs;
    state.counters["cpu_ratio"] = baseline.cpuMs > 0 ? zentrol.cpuMs / baseline.cpuMs : 0;
}

void BM_StatusBesidePsAux(benchmark::State& state) { sideBySide(state, "status", {"ps", "aux"}); }
BENCHMARK(BM_StatusBesidePsAux)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_TopBesideTop(benchmark::State& state) { sideBySide(state, "top", {"top", "-b", "-n", "1"}); }
BENCHMARK(BM_TopBesideTop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_PortsBesideSs(benchmark::State& state) { sideBySide(state, "ports", {"ss", "-ltnp"}); }
BENCHMARK(BM_PortsBesideSs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

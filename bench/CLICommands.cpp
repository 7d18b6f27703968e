// The zentrol command beside the tools people reach for instead, in one run:
// `zentrol status` beside `ps aux`, `zentrol top` beside `top -b -n 1`, and
// `zentrol ports` beside `ss -ltnp`. Each iteration runs both, output read to
// the end; the counters give the wall time and CPU time of each and their
// ratios. zentrol's status and top wait one second between their two
// readings, as rates need; the CPU time is what the work costs.
#include <benchmark/benchmark.h>

#include "bench/ProgramRun.h"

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

using Cost = zentrol::bench::ProgramRun;

// The zentrol program of this build, beside the benchmarks' folder.
std::string zentrolPath()
{
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path().parent_path() / "Zentrol.app/Contents/Helpers/zentrol").string();
}

using zentrol::bench::BenchHome;

const std::string& benchHome()
{
    static const BenchHome home;
    return home.path;
}

constexpr auto run = zentrol::bench::runProgram;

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

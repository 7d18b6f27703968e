// One full sampling tick of this machine (every machine-wide reading plus
// every process) side by side with `ps` and `top` over the same processes.
// The figure to compare is cpu_us: CPU time (user + system) per run, of this
// process for the tick and of the child for ps and top; per_process divides
// it by the processes listed.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "platform/linux/ProcFiles.h"
#include "zentrol/platform/ProcessReader.h"
#include "platform/linux/LinuxProcessReader.h"
#include "services/SamplingEngine.h"

extern char** environ;

namespace {

using namespace zentrol;

double cpuMicroseconds(const rusage& usage)
{
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

double selfCPU()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return cpuMicroseconds(usage);
}

void report(benchmark::State& state, double cpuUs, double processes)
{
    const double runs = static_cast<double>(state.iterations());
    state.counters["cpu_us"] = cpuUs / runs;
    state.counters["processes"] = processes / runs;
    state.counters["per_process_us"] = processes > 0 ? cpuUs / processes : 0;
}

void BM_FullTick(benchmark::State& state)
{
    SamplingEngine engine;
    engine.sample(HostReadings::all(), true);  // the baseline every later tick has
    double cpu = 0, processes = 0;
    for (auto _ : state) {
        const double before = selfCPU();
        const auto snapshot = engine.sample(HostReadings::all(), true);
        cpu += selfCPU() - before;
        processes += static_cast<double>(snapshot.rows.size());
        benchmark::DoNotOptimize(snapshot.rows.data());
    }
    report(state, cpu, processes);
}
BENCHMARK(BM_FullTick)->Unit(benchmark::kMillisecond)->MinTime(2);

// The per-process readings alone, to see what the thread files cost.
void BM_ProcessReadingsOnly(benchmark::State& state)
{
    LinuxProcessReader reader;
    double cpu = 0, processes = 0;
    for (auto _ : state) {
        const double before = selfCPU();
        for (const int32_t pid : reader.listAllPIDs()) {
            auto reading = reader.read(pid);
            benchmark::DoNotOptimize(reading);
            processes += 1;
        }
        cpu += selfCPU() - before;
    }
    report(state, cpu, processes);
}
BENCHMARK(BM_ProcessReadingsOnly)->Unit(benchmark::kMillisecond)->MinTime(2);

// Of that, the status files of the other threads of multi-threaded
// processes, read to sum their voluntary context switches (the idle wake-ups).
void BM_ThreadStatusFilesOnly(benchmark::State& state)
{
    LinuxProcessReader reader;
    std::string text;
    double cpu = 0, processes = 0;
    for (auto _ : state) {
        const double before = selfCPU();
        for (const int32_t pid : reader.listAllPIDs()) {
            processes += 1;
            const std::string tasks = ProcFiles::pidFolder("/proc", pid) + "/task";
            DIR* dir = ::opendir(tasks.c_str());
            if (!dir) continue;
            std::vector<std::string> names;
            while (const dirent* entry = ::readdir(dir))
                if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
            ::closedir(dir);
            if (names.size() < 2) continue;
            for (const auto& name : names) {
                if (name == std::to_string(pid)) continue;
                ProcFiles::read(tasks + "/" + name + "/status", text);
                benchmark::DoNotOptimize(LinuxProcessReader::voluntarySwitches(text));
            }
        }
        cpu += selfCPU() - before;
    }
    report(state, cpu, processes);
}
BENCHMARK(BM_ThreadStatusFilesOnly)->Unit(benchmark::kMillisecond)->MinTime(2);

// Runs a tool with its output thrown away; its own CPU time and its line count.
void runTool(benchmark::State& state, std::vector<const char*> argv, int headerLines)
{
    argv.push_back(nullptr);
    double cpu = 0, processes = 0;
    for (auto _ : state) {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
        pid_t pid = 0;
        const int spawned =
            posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        if (spawned != 0) {
            ::close(pipe[0]);
            state.SkipWithError("the tool could not be started");
            return;
        }
        int lines = 0;
        char buffer[65536];
        for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
            for (ssize_t i = 0; i < n; ++i) lines += buffer[i] == '\n';
        ::close(pipe[0]);
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        cpu += cpuMicroseconds(usage);
        processes += lines - headerLines;
    }
    report(state, cpu, processes);
}

void BM_Ps(benchmark::State& state) { runTool(state, {"ps", "-e", "-o", "pid,ppid,uid,rss,vsz,nlwp,time,comm"}, 1); }
BENCHMARK(BM_Ps)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_Top(benchmark::State& state) { runTool(state, {"top", "-b", "-n", "1"}, 7); }
BENCHMARK(BM_Top)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

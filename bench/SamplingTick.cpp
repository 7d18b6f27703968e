// One full sampling tick of this machine (every machine-wide reading plus
// every process) side by side with `ps` and `top` over the same processes.
// The figure to compare is cpu_us: CPU time (user + system) per run, of this
// process for the tick and of the child for ps and top; per_process divides
// it by the processes listed. Ticks follow each other at once, so most
// processes have not run since the tick before; the "EveryFile" runs read
// every file of every process each time, as a first tick does.
// --benchmark_min_time sets how long each runs.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "core/common/Clock.h"
#include "platform/linux/LinuxProcessReader.h"
#include "platform/linux/LinuxSystemReader.h"
#include "platform/linux/ProcStat.h"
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

void tick(benchmark::State& state, SamplingEngine& engine)
{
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

void BM_FullTick(benchmark::State& state)
{
    SamplingEngine engine;
    tick(state, engine);
}
BENCHMARK(BM_FullTick)->Unit(benchmark::kMillisecond);

void BM_FullTickEveryFile(benchmark::State& state)
{
    LinuxProcessReader processes("/proc", {});
    LinuxSystemReader system;
    SamplingEngine engine(processes, system, SystemClock::shared());
    tick(state, engine);
}
BENCHMARK(BM_FullTickEveryFile)->Unit(benchmark::kMillisecond);

// Ticks a second apart, as the app samples: most processes have not run
// since the tick before, and those that did ran for a second. cpu_us is the
// sampling thread's own CPU time per tick (kernel and user), which is also
// ms/s at a one-second interval. --benchmark_min_time sets how many ticks.
double threadMicroseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

void BM_TickEverySecond(benchmark::State& state)
{
    SamplingEngine engine;
    engine.sample(HostReadings::all(), true);
    double cpu = 0, processes = 0;
    for (auto _ : state) {
        ::usleep(1'000'000);
        const double before = threadMicroseconds();
        const auto snapshot = engine.sample(HostReadings::all(), true);
        cpu += threadMicroseconds() - before;
        processes += static_cast<double>(snapshot.rows.size());
        benchmark::DoNotOptimize(snapshot.rows.data());
    }
    report(state, cpu, processes);
}
BENCHMARK(BM_TickEverySecond)->Unit(benchmark::kMillisecond)->Iterations(30);

// Of that, the process reader's part alone.
void BM_ReadingsEverySecond(benchmark::State& state)
{
    LinuxProcessReader reader;
    for (const int32_t pid : reader.listAllPIDs()) benchmark::DoNotOptimize(reader.read(pid));
    double cpu = 0, processes = 0;
    for (auto _ : state) {
        ::usleep(1'000'000);
        const double before = threadMicroseconds();
        for (const int32_t pid : reader.listAllPIDs()) {
            auto reading = reader.read(pid);
            benchmark::DoNotOptimize(reading);
            processes += 1;
        }
        cpu += threadMicroseconds() - before;
    }
    report(state, cpu, processes);
}
BENCHMARK(BM_ReadingsEverySecond)->Unit(benchmark::kMillisecond)->Iterations(30);

// The per-process readings alone.
void readings(benchmark::State& state, LinuxProcessReader& reader)
{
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

void BM_ProcessReadingsOnly(benchmark::State& state)
{
    LinuxProcessReader reader;
    readings(state, reader);
}
BENCHMARK(BM_ProcessReadingsOnly)->Unit(benchmark::kMillisecond);

void BM_ProcessReadingsEveryFile(benchmark::State& state)
{
    LinuxProcessReader reader("/proc", {});
    readings(state, reader);
}
BENCHMARK(BM_ProcessReadingsEveryFile)->Unit(benchmark::kMillisecond);

// Of that, the kernel threads, proven idle by their schedstat (0) or by
// their clock and name (1), passes 100 ms apart (the wait not counted); and
// the first pass of a new reader over them, where the schedstat proof costs
// the file and a second stat.
std::vector<int32_t> kernelThreads(LinuxProcessReader& reader)
{
    std::vector<int32_t> pids;
    for (const int32_t pid : reader.listAllPIDs())
        if (const auto stat = ProcStat::read(pid); stat && stat->isKernelThread()) pids.push_back(pid);
    return pids;
}

LinuxProcessReader::KernelThreadProof proof(const benchmark::State& state)
{
    return state.range(0) == 0 ? LinuxProcessReader::KernelThreadProof::schedstat : LinuxProcessReader::KernelThreadProof::clock;
}

void BM_KernelThreadsOnly(benchmark::State& state)
{
    LinuxProcessReader reader;
    reader.proveKernelThreadsIdleBy(proof(state));
    const auto pids = kernelThreads(reader);
    double cpu = 0, processes = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const double before = selfCPU();
        reader.listAllPIDs();
        for (const int32_t pid : pids) benchmark::DoNotOptimize(reader.read(pid));
        cpu += selfCPU() - before;
        processes += static_cast<double>(pids.size());
    }
    report(state, cpu, processes);
}
BENCHMARK(BM_KernelThreadsOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_KernelThreadsFirstPass(benchmark::State& state)
{
    std::vector<int32_t> pids;
    {
        LinuxProcessReader lister;
        pids = kernelThreads(lister);
    }
    double cpu = 0, processes = 0;
    for (auto _ : state) {
        LinuxProcessReader reader;
        reader.proveKernelThreadsIdleBy(proof(state));
        const double before = selfCPU();
        reader.listAllPIDs();
        for (const int32_t pid : pids) benchmark::DoNotOptimize(reader.read(pid));
        cpu += selfCPU() - before;
        processes += static_cast<double>(pids.size());
    }
    report(state, cpu, processes);
}
BENCHMARK(BM_KernelThreadsFirstPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Of that, the threads of multi-threaded processes, read as the reader reads
// them for a process that ran: each thread's schedstat, and its status (for
// its voluntary context switches, the idle wake-ups) where its CPU time moved.
void BM_OtherThreadsOnly(benchmark::State& state)
{
    LinuxProcessReader reader;
    std::vector<int32_t> threaded;
    for (const int32_t pid : reader.listAllPIDs())
        if (const auto stat = ProcStat::read(pid); stat && stat->threads > 1) threaded.push_back(pid);
    double cpu = 0, processes = 0;
    for (auto _ : state) {
        const double before = selfCPU();
        for (const int32_t pid : threaded) benchmark::DoNotOptimize(reader.otherThreadsSwitches(pid));
        cpu += selfCPU() - before;
        processes += static_cast<double>(threaded.size());
    }
    report(state, cpu, processes);
}
BENCHMARK(BM_OtherThreadsOnly)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_Ps)->Unit(benchmark::kMillisecond);

void BM_Top(benchmark::State& state) { runTool(state, {"top", "-b", "-n", "1"}, 7); }
BENCHMARK(BM_Top)->Unit(benchmark::kMillisecond);

}  // namespace

// One sampling tick's row building: both rate calculators stepped over 2,000
// processes, then the samples and both rate maps joined into rows.
#include <benchmark/benchmark.h>

#include "core/process/ProcessIORateCalculator.h"
#include "core/process/ProcessRow.h"
#include "core/process/CPUUsageCalculator.h"

namespace {

using namespace zentrol;

std::vector<ProcessSample> makeSamples(int count, uint64_t tick)
{
    std::vector<ProcessSample> samples;
    samples.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        ProcessSample s;
        s.pid = 100 + i;
        s.ppid = 1;
        s.name = "process-" + std::to_string(i);
        s.path = "/usr/bin/process-" + std::to_string(i);
        s.uid = 1000;
        s.userName = "me";
        s.cpuTimeNs = tick * 1'000'000 * static_cast<uint64_t>(i % 7);
        s.residentBytes = 1u << 20;
        s.footprintBytes = 1u << 19;
        s.threads = 4;
        s.startTime = Date::fromTimeIntervalSince1970(1'700'000'000.0 + i);
        s.io = ProcessIOCounters{tick * 4096, tick * 1024, tick * 3, tick};
        samples.push_back(std::move(s));
    }
    return samples;
}

void BM_RowsWithBothCalculators(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    CPUUsageCalculator cpu(250'000'000);
    ProcessIORateCalculator io(250'000'000);
    uint64_t tick = 1;
    // Pre-built samples per tick so the figure is the calculators and rows only.
    std::vector<std::vector<ProcessSample>> ticks;
    for (int t = 0; t < 8; ++t) ticks.push_back(makeSamples(count, static_cast<uint64_t>(t + 1)));
    for (auto _ : state) {
        const auto& samples = ticks[tick % ticks.size()];
        const uint64_t clock = tick * 1'000'000'000ULL;
        const Date now = Date::fromTimeIntervalSince1970(1'800'000'000.0 + static_cast<double>(tick));
        auto cpuMap = cpu.update(samples, clock, now);
        auto ioMap = io.update(samples, clock, now);
        auto rows = ProcessRow::rows(samples, cpuMap, ioMap);
        benchmark::DoNotOptimize(rows.data());
        ++tick;
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_RowsWithBothCalculators)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

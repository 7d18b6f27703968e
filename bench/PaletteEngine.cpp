// One palette query against 5,000 processes, as the palette view runs it on
// every keystroke with a limit of 12.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/commands/PaletteEngine.h"

namespace {

using namespace zentrol;

constexpr int processCount = 5000;
constexpr size_t limit = 12;

// Names as a busy desktop has them: app helpers, numbered workers, services,
// node and python servers, and one name in twenty outside ASCII.
struct Sample {
    std::vector<PaletteProcess> processes;
    std::vector<ProcessRow> rows;
};

Sample makeSample()
{
    Sample s;
    const char* apps[] = {"Google Chrome Helper (Renderer)", "Firefox", "Code Helper", "Slack", "Terminal", "node",
                          "python3", "postgres"};
    for (int i = 0; i < processCount; ++i) {
        std::string name;
        if (i % 20 == 0)
            name = "Caf\u00E9 Sync " + std::to_string(i);
        else if (i % 3 == 0)
            name = apps[i % 8];
        else if (i % 3 == 1)
            name = "worker-" + std::to_string(i);
        else
            name = "systemd-service" + std::to_string(i);
        const int32_t pid = 100 + i;
        const double cpu = (i % 13) * 0.7;
        s.processes.push_back({pid, name, cpu, i % 50 == 0});

        ProcessRow row;
        row.sample.pid = pid;
        row.sample.name = name;
        row.sample.userName = i % 5 == 0 ? "root" : "developer";
        row.sample.path = "/usr/lib/" + name;
        row.sample.residentBytes = static_cast<uint64_t>(i) * 4096 * 37;
        row.cpuPercent = cpu;
        s.rows.push_back(std::move(row));
    }
    return s;
}

const Sample& sample()
{
    static const Sample s = makeSample();
    return s;
}

void BM_Results(benchmark::State& state, const char* query)
{
    const Sample& s = sample();
    for (auto _ : state) benchmark::DoNotOptimize(PaletteEngine::results(query, s.processes, limit).size());
    state.SetItemsProcessed(state.iterations() * processCount);
}
BENCHMARK_CAPTURE(BM_Results, search, "node")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Results, searchSubsequence, "g c h")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Results, searchNoMatch, "zqx")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Results, searchNonAscii, "caf\u00E9")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Results, verb, "kill chrome")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Results, signal, "send hup to postgres")->Unit(benchmark::kMicrosecond);

void BM_FilterResults(benchmark::State& state, const char* query)
{
    const Sample& s = sample();
    const ProcessFilterFacts facts;
    for (auto _ : state) benchmark::DoNotOptimize(PaletteEngine::filterResults(query, s.rows, facts, limit).size());
    state.SetItemsProcessed(state.iterations() * processCount);
}
BENCHMARK_CAPTURE(BM_FilterResults, filter, "cpu>1 user:developer worker")->Unit(benchmark::kMicrosecond);

}  // namespace

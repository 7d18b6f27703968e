// One refresh of the process list over 2,000 rows: filter, sort, tree and
// apps grouping, as the list runs them on every tick.
#include <benchmark/benchmark.h>

#include "core/process/AppGrouping.h"
#include "core/process/ProcessFilter.h"
#include "core/process/ProcessSorter.h"
#include "core/process/ProcessTree.h"

namespace {

using namespace zentrol;

constexpr int rowCount = 2000;

// A plausible Linux desktop: pid 1 and kthreadd with their long child lists
// (a third of the rows are kernel threads), services and sessions below pid 1
// forming a tree of mixed depth, a few apps with many helpers, and one
// desktop app per 100 rows.
struct Sample {
    std::vector<ProcessRow> rows;
    AppGrouping::DesktopApps desktop;
};

Sample makeSample()
{
    Sample s;
    s.rows.reserve(rowCount);
    const char* apps[] = {"Firefox", "Code", "Slack", "Spotify", "Terminal", "Mail", "Photos", "Music"};
    for (int i = 0; i < rowCount; ++i) {
        ProcessRow row;
        ProcessSample& p = row.sample;
        p.pid = i < 2 ? i + 1 : 100 + i;
        if (i < 2)
            p.ppid = 0;
        else if (i % 3 == 0)
            p.ppid = 2;  // kernel threads
        else if (i < 200 || i % 7 == 0)
            p.ppid = 1;
        else
            p.ppid = 100 + static_cast<int32_t>((static_cast<uint64_t>(i) * 2654435761u) % static_cast<uint64_t>(i));
        p.uid = i % 5 == 0 ? 0 : 1000;
        p.userName = p.uid == 0 ? "root" : "developer";
        if (i % 4 == 0) {
            const std::string app = apps[i % 8];
            p.name = i % 8 < 4 ? app + " Helper (Renderer)" : app;
            p.path = "/Applications/" + app + ".app/Contents/MacOS/" + app;
        } else if (i % 4 == 1) {
            p.name = "worker-" + std::to_string(i);
            p.path = "/opt/app" + std::to_string(i % 20) + "/bin/worker";
        } else {
            p.name = "service" + std::to_string(i);
            p.path = "/usr/lib/service/daemon-" + std::to_string(i);
        }
        if (i % 100 == 1) s.desktop.windowOwners.insert(p.pid);
        p.residentBytes = static_cast<uint64_t>(i) * 4096 * 37;
        p.footprintBytes = static_cast<uint64_t>(i) * 4096 * 29;
        p.threads = 1 + i % 40;
        p.startTime = Date::fromTimeIntervalSince1970(1'700'000'000.0 + i);
        row.cpuPercent = (i % 13) * 0.7;
        row.ioRates = ProcessIORates{double(i % 17) * 1000, double(i % 11) * 500, double(i % 7), double(i % 3)};
        row.energyImpact = row.cpuPercent;
        s.rows.push_back(std::move(row));
    }
    return s;
}

const Sample& sample()
{
    static const Sample s = makeSample();
    return s;
}

ProcessSortContext noContext;

std::vector<ProcessRow> flatView(const Sample& s, const ProcessFilter& filter, ProcessSortKey key, bool ascending)
{
    auto rows = filter.apply(s.rows);
    ProcessSorter::sortRows(rows, key, ascending, noContext);
    return rows;
}

std::vector<ProcessNode> treeView(const Sample& s, const ProcessFilter& filter, ProcessSortKey key, bool ascending)
{
    return ProcessTree::build(s.rows, key, ascending, noContext, [&](const ProcessRow& r) { return filter.matches(r); });
}

std::vector<ProcessNode> appsView(const Sample& s, const ProcessFilter& filter, ProcessSortKey key, bool ascending)
{
    return AppGrouping::appNodes(s.rows, filter, key, ascending, noContext, AppGrouping::Profile::linuxProfile(), s.desktop);
}

// Everything the list can show for one tick: the flat list, the tree with
// its visible lines, and the apps list.
void BM_ListTick(benchmark::State& state, const char* text, ProcessSortKey key, bool ascending)
{
    const Sample& s = sample();
    const ProcessFilter filter(text, ProcessScope::all, 1000);
    for (auto _ : state) {
        auto flat = flatView(s, filter, key, ascending);
        auto tree = treeView(s, filter, key, ascending);
        auto lines = ProcessTree::flatten(tree);
        auto apps = appsView(s, filter, key, ascending);
        benchmark::DoNotOptimize(flat.data());
        benchmark::DoNotOptimize(lines.data());
        benchmark::DoNotOptimize(apps.data());
    }
    state.SetItemsProcessed(state.iterations() * rowCount);
}
BENCHMARK_CAPTURE(BM_ListTick, noFilterByCPU, "", ProcessSortKey::cpu, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ListTick, queryByCPU, "cpu>1 mem>10mb helper", ProcessSortKey::cpu, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ListTick, regexByCPU, "/work(er)?-1/", ProcessSortKey::cpu, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ListTick, noFilterByName, "", ProcessSortKey::name, true)->Unit(benchmark::kMicrosecond);

// One view alone, as a tick builds only the mode on screen.
template <class View>
void BM_View(benchmark::State& state, View view)
{
    const ProcessFilter filter("", ProcessScope::all, 1000);
    for (auto _ : state) benchmark::DoNotOptimize(view(sample(), filter, ProcessSortKey::cpu, false).size());
    state.SetItemsProcessed(state.iterations() * rowCount);
}
BENCHMARK_CAPTURE(BM_View, flat, flatView)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_View, tree, treeView)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_View, apps, appsView)->Unit(benchmark::kMicrosecond);

}  // namespace

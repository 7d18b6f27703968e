// What one tick costs the main thread with the window on Processes at rest:
// the monitor applies this machine's full sample (rows, app groups, history,
// insights, alerts, chart history) and the footer under the list takes the
// new figures, as the main window gives them. Each tick brings fresh
// readings of the same processes (CPU, memory and the machine's figures
// move; who runs and what grouping reads stay), as ticks at rest do.
// Painting is left out (the list's own benchmark measures it). Run with the
// processes of this machine, then with 500 sleeping processes more.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include "Zentrol/Live/ChartHistoryStore.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/TimelineModel.h"
#include "Zentrol/MainWindow/StatusBar.h"
#include "Zentrol/ProcessList/ProcessListState.h"
#include "bench/AppBenchRig.h"
#include "bench/sidebyside/Peers.h"
#include "core/common/Clock.h"
#include "platform/linux/DesktopEntries.h"
#include "platform/sim/InMemorySettingsStore.h"
#include "zentrol/desktop/RunningApplications.h"

namespace {

using namespace zentrol;
using namespace zentrol::bench;

// The monitor as the app makes it, with the footer fed on every tick.
struct TickRig {
    ManualClock clock{Date::fromTimeIntervalSince1970(1'750'000'000)};
    InMemorySettingsStore settings;
    NoSleeper sleeper;
    NoRunningApplications apps;
    SamplerDemandBoard demands;
    TimelineModel timeline{settings, std::make_unique<NoRecording>()};
    DesktopEntries desktop = DesktopEntries::forThisUser();
    ChartHistoryStore chart;
    std::unique_ptr<ProcessMonitor> monitor;
    std::unique_ptr<ProcessListState> list;
    std::unique_ptr<StatusBar> footer;

    TickRig()
    {
        app();
        monitor = std::make_unique<ProcessMonitor>(ProcessMonitor::Dependencies{
            settings, timeline, clock, sleeper, std::make_unique<ManualTicks>(),
            std::make_unique<ProcessNetworkSampler>(std::make_unique<NoCounters>(), clock), apps, demands, &desktop,
            nullptr, &chart, nullptr, static_cast<uint32_t>(::geteuid()), static_cast<int32_t>(::getpid())});
        monitor->setSurface("main", true);
        list = std::make_unique<ProcessListState>(*monitor, settings);
        footer = std::make_unique<StatusBar>();
        footer->resize(900, footer->sizeHint().height());
        footer->show();
        QObject::connect(monitor.get(), &ProcessMonitor::tickApplied, footer.get(),
                         [this] { footer->setFigures(list->statusFigures(list->makeFilter())); });
    }
};

// The sample of tick `n`: the same processes with readings of their own.
MonitorSnapshot freshReadings(const MonitorSnapshot& base, int64_t n, Date date)
{
    MonitorSnapshot s = base;
    s.date = date;
    const double scale = 1.0 + 0.01 * static_cast<double>(n % 7);
    for (ProcessRow& row : s.rows) {
        if (row.cpuPercent) *row.cpuPercent *= scale;
        if (row.sample.residentBytes) *row.sample.residentBytes += static_cast<uint64_t>(n % 3) * 4096;
        if (row.sample.footprintBytes) *row.sample.footprintBytes += static_cast<uint64_t>(n % 3) * 4096;
        if (row.sample.cpuTimeNs) *row.sample.cpuTimeNs += n * 1000;
    }
    if (s.system.cpu) s.system.cpu->user = std::min(1.0, s.system.cpu->user * scale);
    return s;
}

void BM_MonitorTick(benchmark::State& state)
{
    const Sleepers sleepers(static_cast<int>(state.range(0)));
    TickRig rig;
    const MonitorSnapshot base = machineSnapshots(1).front();
    int64_t n = 0;
    // A minute of ticks first: the histories fill and the caches settle.
    for (; n < 60; ++n) {
        rig.clock.advance(1);
        rig.monitor->apply(freshReadings(base, n, rig.clock.now()));
    }
    for (auto _ : state) {
        state.PauseTiming();
        rig.clock.advance(1);
        MonitorSnapshot next = freshReadings(base, n++, rig.clock.now());
        state.ResumeTiming();
        rig.monitor->apply(std::move(next));
    }
    state.counters["rows"] = static_cast<double>(rig.monitor->rows().size());
    state.counters["groups"] = static_cast<double>(rig.monitor->grouping().groups.size());
}
BENCHMARK(BM_MonitorTick)->ArgName("extra_sleepers")->Arg(0)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace

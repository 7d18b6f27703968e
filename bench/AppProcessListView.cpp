// The painted process list: one tick's re-render of this machine's
// processes (nodes rebuilt, every visible line painted), a quiet tick as the
// window system paints it, and scrolling through 2,000 synthetic rows.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/Live/SectionContext.h"
#include "Zentrol/ProcessList/ProcessColumnStore.h"
#include "Zentrol/ProcessList/ProcessListView.h"
#include "Zentrol/ProcessList/ProcessesSection.h"
#include "Zentrol/Live/TimelineModel.h"
#include "Zentrol/Live/TimelineRecording.h"
#include "bench/AppBenchRig.h"
#include "core/common/Clock.h"
#include "platform/linux/PlistSettingsStore.h"
#include "platform/sim/InMemorySettingsStore.h"
#include "services/SamplingEngine.h"

#include "bench/sidebyside/Peers.h"

namespace {

using namespace zentrol;
using namespace zentrol::bench;

// A monitor fed by hand, with a section over it.
struct Bench {
    ManualClock clock{Date::fromTimeIntervalSince1970(1'750'000'000)};
    InMemorySettingsStore monitorSettings;
    std::string path = "/tmp/zentrol-bench-list-" + std::to_string(::getpid()) + ".plist";
    PlistSettingsStore settings{path};
    NoSleeper sleeper;
    NoRunningApplications apps;
    SamplerDemandBoard demands;
    TimelineModel timeline{monitorSettings, std::make_unique<NoRecording>()};
    std::unique_ptr<ProcessMonitor> monitor;
    ZentrolNavigation navigation;
    AppWindows windows;
    std::unique_ptr<SectionContext> context;
    std::unique_ptr<ProcessColumnStore> columns;
    std::unique_ptr<ProcessesSection> section;

    Bench()
    {
        app();
        monitor = std::make_unique<ProcessMonitor>(ProcessMonitor::Dependencies{
            monitorSettings, timeline, clock, sleeper, std::make_unique<ManualTicks>(),
            std::make_unique<ProcessNetworkSampler>(std::make_unique<NoCounters>(), clock), apps, demands, nullptr,
            nullptr, nullptr, nullptr, 1000, 1});
        context = std::make_unique<SectionContext>(SectionContext{*monitor, navigation, timeline, settings, windows});
        columns = std::make_unique<ProcessColumnStore>(settings);
        section = std::make_unique<ProcessesSection>(*context, nullptr, columns.get());
        section->resize(1000, 700);
        section->show();
    }
    ~Bench() { std::remove(path.c_str()); }

    void apply(const std::vector<ProcessRow>& rows)
    {
        MonitorSnapshot s;
        s.date = clock.now();
        s.rows = rows;
        s.includesProcesses = true;
        QObject::disconnect(monitor.get(), &ProcessMonitor::tickApplied, section.get(), nullptr);
        monitor->apply(s);
        clock.advance(2);
    }
    // Paints the list's viewport as the window system would.
    void paint(QImage& image)
    {
        QPainter painter(&image);
        section->list().viewport()->render(&painter);
    }
};

std::vector<ProcessRow> syntheticRows(int count)
{
    std::vector<ProcessRow> rows;
    for (int i = 0; i < count; ++i) {
        ProcessRow row;
        row.sample.pid = 100 + i;
        row.sample.ppid = i < 10 ? 1 : 100 + i / 10;
        row.sample.name = "worker-" + std::to_string(i);
        row.sample.path = "/opt/app/bin/worker-" + std::to_string(i % 50);
        row.sample.uid = i % 4 == 0 ? 0 : 1000;
        row.sample.userName = i % 4 == 0 ? "root" : "dev";
        row.sample.residentBytes = uint64_t(i + 1) << 18;
        row.sample.threads = 1 + i % 30;
        row.sample.startTime = Date::fromTimeIntervalSince1970(1'749'990'000.0 + i);
        row.cpuPercent = (i % 17) * 1.3;
        row.ioRates = ProcessIORates{double(i % 7) * 1000, double(i % 5) * 400, double(i % 3), 0};
        row.energyImpact = row.cpuPercent;
        rows.push_back(std::move(row));
    }
    return rows;
}

// One tick: the monitor publishes the rows, the section rebuilds its nodes
// and the list paints every line on screen.
void BM_TickOfThisMachine(benchmark::State& state)
{
    Bench bench;
    const auto rows = machineRows();
    QImage image(bench.section->list().viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        bench.apply(rows);  // the monitor's own work is measured elsewhere
        state.ResumeTiming();
        bench.section->refresh();
        bench.paint(image);
    }
    state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_TickOfThisMachine)->Unit(benchmark::kMillisecond);

// Readings of this machine a quarter of a second apart, as many as asked.
std::vector<std::vector<ProcessRow>> machineReadings(int count)
{
    SamplingEngine engine;
    (void)engine.sample(HostReadings::none(), true);
    std::vector<std::vector<ProcessRow>> readings;
    for (int i = 0; i < count; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        readings.push_back(engine.sample(HostReadings::none(), true).rows);
    }
    return readings;
}

// A tick at rest, with `range(0)` sleeping processes more than the machine
// runs: the monitor publishes fresh readings, the section rebuilds its nodes
// and the list paints what the window system asks of it (the parts of lines
// whose figures changed).
void BM_QuietTickOfThisMachine(benchmark::State& state)
{
    const bench::Sleepers sleepers(static_cast<int>(state.range(0)));
    Bench bench;
    const auto readings = machineReadings(6);
    for (const auto& rows : readings) {
        bench.apply(rows);
        bench.section->refresh();
        QApplication::processEvents();
    }
    size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.apply(readings[next]);  // the monitor's own work is measured elsewhere
        next = (next + 1) % readings.size();
        state.ResumeTiming();
        bench.section->refresh();
        QApplication::processEvents();
    }
    state.counters["rows"] = static_cast<double>(readings.front().size());
}
BENCHMARK(BM_QuietTickOfThisMachine)->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond);

// Scrolling 2,000 rows a page at a time: only the lines on screen are painted.
void BM_ScrollTwoThousandRows(benchmark::State& state)
{
    Bench bench;
    bench.apply(syntheticRows(2000));
    bench.section->refresh();
    QScrollBar* bar = bench.section->list().verticalScrollBar();
    QImage image(bench.section->list().viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int value = 0;
    for (auto _ : state) {
        value = (value + 40) % std::max(1, bar->maximum());
        bar->setValue(value);
        bench.paint(image);
    }
    state.counters["rows"] = 2000;
}
BENCHMARK(BM_ScrollTwoThousandRows)->Unit(benchmark::kMillisecond);

}  // namespace

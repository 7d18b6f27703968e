// An hour of the live monitor on a fast clock: every second of the hour is
// one full tick of this machine (every process, every reading), applied as
// the app applies it, with a few short-lived processes coming and going.
// Reports the resident memory after 10, 30 and 60 minutes; the target is
// under 150 MiB, and no growth from 30 to 60 minutes (histories and caches
// are bounded).
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include "Zentrol/Live/ChartHistoryStore.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/SamplingLoop.h"
#include "Zentrol/Live/TickSource.h"
#include "Zentrol/Live/TimelineModel.h"
#include "bench/AppBenchRig.h"
#include "platform/linux/LinuxProcessReader.h"
#include "platform/linux/LinuxSystemReader.h"
#include "platform/sim/InMemorySettingsStore.h"
#include "services/SamplingEngine.h"
#include "zentrol/desktop/RunningApplications.h"

namespace {

using namespace zentrol;

double residentMiB()
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// The engine on the bench's clock, answered at once on this thread.
class ImmediateSource final : public TickSource {
public:
    explicit ImmediateSource(const Clock& clock) : engine_(processes_, system_, clock) {}
    void sample(const TickRequest& request, ProcessNetworkSampler&, std::function<void(TickResult)> done) override
    {
        done(TickResult{engine_.sample(request.readings, request.includeProcesses), std::nullopt});
    }

private:
    LinuxProcessReader processes_;
    LinuxSystemReader system_;
    SamplingEngine engine_;
};

void BM_MonitorHour(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    for (auto _ : state) {
        ManualClock clock(Date::fromTimeIntervalSince1970(1'750'000'000));
        InMemorySettingsStore settings;
        (void)settings.setDouble("zentrol.samplingInterval", 1);
        TimelineModel timeline(settings, nullptr);
        bench::NoSleeper sleeper;
        NoRunningApplications apps;
        SamplerDemandBoard demands;
        ChartHistoryStore chart;
        ProcessMonitor monitor({settings, timeline, clock, sleeper, std::make_unique<ImmediateSource>(clock),
                                std::make_unique<ProcessNetworkSampler>(std::make_unique<bench::NoCounters>(), clock), apps,
                                demands, nullptr, nullptr, &chart, nullptr, 1000, ::getpid()});
        monitor.setSurface("main", true);
        double at10 = 0, at30 = 0;
        for (int second = 1; second <= 3600; ++second) {
            clock.advance(1);
            // Short-lived processes: the ended list and restart loops have work.
            if (second % 7 == 0) {
                const pid_t child = ::fork();
                if (child == 0) ::_exit(0);
                ::waitpid(child, nullptr, 0);
            }
            monitor.tick(true);
            if (second == 600) at10 = residentMiB();
            if (second == 1800) at30 = residentMiB();
        }
        const double at60 = residentMiB();
        state.counters["rss_10min_mib"] = at10;
        state.counters["rss_30min_mib"] = at30;
        state.counters["rss_60min_mib"] = at60;
        state.counters["growth_30_to_60_mib"] = at60 - at30;
        state.counters["rows"] = static_cast<double>(monitor.rows().size());
        state.counters["ticks"] = static_cast<double>(monitor.tickCount());
    }
}
BENCHMARK(BM_MonitorHour)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

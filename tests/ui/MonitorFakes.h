#pragma once

// Stand-ins for what the live monitor runs on, so its loop, schedule and
// tick application are driven by hand: a sleeper whose waits fire when told,
// a tick source whose samples are answered when told, a recorder that keeps
// what it is given.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/SamplingLoop.h"
#include "Zentrol/Live/TickSource.h"
#include "Zentrol/Live/TimelineModel.h"
#include "Zentrol/Live/TimelineRecording.h"
#include "core/common/Clock.h"
#include "platform/sim/InMemorySettingsStore.h"
#include "services/SamplerDemandBoard.h"
#include "zentrol/desktop/RunningApplications.h"

namespace zentrol::test {

class FakeSleeper final : public Sleeper {
public:
    struct Wait {
        Handle handle;
        double seconds;
        double tolerance;
        std::function<void()> wake;
    };

    Handle sleep(double seconds, double tolerance, std::function<void()> wake) override
    {
        waits.push_back({next, seconds, tolerance, std::move(wake)});
        return next++;
    }
    void cancel(Handle handle) override
    {
        std::erase_if(waits, [&](const Wait& w) { return w.handle == handle; });
        ++cancelled;
    }
    // Fires the oldest wait, moving `clock` on by its length.
    bool fire(ManualClock* clock = nullptr)
    {
        if (waits.empty()) return false;
        Wait wait = std::move(waits.front());
        waits.pop_front();
        if (clock) clock->advance(wait.seconds);
        wait.wake();
        return true;
    }
    std::optional<double> pendingSeconds() const
    {
        if (waits.empty()) return std::nullopt;
        return waits.front().seconds;
    }

    std::deque<Wait> waits;
    int cancelled = 0;
    Handle next = 1;
};

class FakeTickSource final : public TickSource {
public:
    struct Pending {
        TickRequest request;
        std::function<void(TickResult)> done;
    };

    void sample(const TickRequest& request, ProcessNetworkSampler&, std::function<void(TickResult)> done) override
    {
        pending.push_back({request, std::move(done)});
        requests.push_back(request);
    }
    // Answers the oldest request with `snapshot` (its readings and whether it
    // sampled processes come from the request).
    bool answer(MonitorSnapshot snapshot)
    {
        if (pending.empty()) return false;
        Pending p = std::move(pending.front());
        pending.pop_front();
        snapshot.includesProcesses = p.request.includeProcesses;
        snapshot.readings = p.request.readings;
        if (!snapshot.includesProcesses) snapshot.rows.clear();
        p.done(TickResult{std::move(snapshot), std::nullopt});
        return true;
    }

    std::deque<Pending> pending;
    std::vector<TickRequest> requests;
};

class NoNetworkCounters final : public ProcessNetworkSource {
public:
    std::optional<std::vector<ProcessNetworkCounters>> readCounters() override { return std::nullopt; }
};

class RecordingTimeline final : public TimelineRecording {
public:
    void record(const TimelineSample& sample) override { samples.push_back(sample); }
    void record(const TimelineOffenderSnapshot& snapshot) override { offenders.push_back(snapshot); }
    std::vector<TimelineSample> samples;
    std::vector<TimelineOffenderSnapshot> offenders;
};

class FakeRunningApplications final : public RunningApplications {
public:
    std::vector<RunningApplication> apps;
    std::vector<int32_t> terminated;
    bool accepts = true;
    // The windows with their sizes, when a test gives them; else one
    // ordinary window on screen per window of `apps`.
    std::optional<std::vector<DesktopWindow>> windowList;
    // What an app asked to quit does then, when a test gives it.
    std::function<void(const RunningApplication&)> onTerminate;
    std::vector<RunningApplication> list() override { return apps; }
    std::vector<DesktopWindow> windows() override { return windowList ? *windowList : RunningApplications::windows(); }
    std::optional<int32_t> frontmostPID() override { return std::nullopt; }
    Expected<void, std::string> terminate(const RunningApplication& app, std::optional<Date>) override
    {
        if (!accepts) return Unexpected{app.localizedName + " didn't accept the request to quit."};
        terminated.push_back(app.pid);
        if (onTerminate) onTerminate(app);
        return {};
    }
};

// A monitor on fakes, with everything it needs kept alive beside it.
struct MonitorRig {
    ManualClock clock{Date::fromTimeIntervalSince1970(1'750'000'000)};
    InMemorySettingsStore settings;
    FakeSleeper sleeper;
    FakeTickSource* source = nullptr;
    RecordingTimeline* recorder = nullptr;
    FakeRunningApplications apps;
    SamplerDemandBoard demands;
    std::unique_ptr<TimelineModel> timeline;
    std::unique_ptr<ProcessMonitor> monitor;
    // The monitor's own PID is this test's, which no child it starts can share.
    const int32_t ownPID = static_cast<int32_t>(::getpid());

    // `prepare` may store settings before the monitor reads them.
    // `currentUID` is the user the monitor runs as.
    // `recording`, when given, is the timeline's recorder instead of one
    // that only keeps what it is given (`recorder` is then null).
    explicit MonitorRig(const std::function<void(InMemorySettingsStore&)>& prepare = {},
                        AlertDelivery* delivery = nullptr, WidgetSnapshotWriter* writer = nullptr,
                        uint32_t currentUID = 1000,
                        const std::function<std::unique_ptr<TimelineRecording>(const Clock&)>& recording = {})
    {
        if (prepare) prepare(settings);
        if (recording) {
            timeline = std::make_unique<TimelineModel>(settings, recording(clock), clock);
        } else {
            auto keeping = std::make_unique<RecordingTimeline>();
            recorder = keeping.get();
            timeline = std::make_unique<TimelineModel>(settings, std::move(keeping));
        }
        auto tickSource = std::make_unique<FakeTickSource>();
        source = tickSource.get();
        monitor = std::make_unique<ProcessMonitor>(ProcessMonitor::Dependencies{
            settings,
            *timeline,
            clock,
            sleeper,
            std::move(tickSource),
            std::make_unique<ProcessNetworkSampler>(std::make_unique<NoNetworkCounters>(), clock),
            apps,
            demands,
            nullptr,
            writer,
            nullptr,
            delivery,
            currentUID,
            ownPID,
        });
    }

    // A snapshot dated now with CPU and memory readings.
    MonitorSnapshot snapshot(double cpu = 0.25, std::vector<ProcessRow> rows = {}) const
    {
        MonitorSnapshot s;
        s.date = clock.now();
        s.rows = std::move(rows);
        s.system.cpu = HostCPUUsage{cpu * 0.6, cpu * 0.4};
        MemorySnapshot memory;
        memory.pageSize = 4096;
        memory.totalBytes = 4096ull * 1000;
        memory.internalPages = 500;
        s.system.memory = memory;
        return s;
    }
    // Answers the pending tick with a snapshot dated now.
    bool answer(double cpu = 0.25, std::vector<ProcessRow> rows = {}) { return source->answer(snapshot(cpu, std::move(rows))); }
};

// One process of the user's, started at a time of its own, with its CPU
// share and resident memory.
inline ProcessRow userAppRow(int32_t pid, std::string name, double cpu, uint64_t bytes)
{
    ProcessRow row;
    row.sample.pid = pid;
    row.sample.name = std::move(name);
    row.sample.uid = 1000;
    row.sample.startTime = Date::fromTimeIntervalSince1970(1'749'990'000 + pid);
    row.sample.residentBytes = bytes;
    row.cpuPercent = cpu;
    return row;
}

}  // namespace zentrol::test

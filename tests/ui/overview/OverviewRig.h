#pragma once

// A live monitor on hand-driven fakes whose user is the one running the
// tests, so real child processes can be acted on.

#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/ui/MonitorFakes.h"
#include "zentrol/platform/LiveProcessIdentity.h"

namespace zentrol::test {

// The row the monitor would sample for a running child.
inline ProcessRow rowOf(pid_t pid, const std::string& name, double cpu = 0)
{
    ProcessRow row;
    const auto identity = LiveProcessIdentity::read(pid);
    row.sample.pid = pid;
    row.sample.name = name;
    row.sample.path = identity ? identity->path : std::nullopt;
    row.sample.uid = static_cast<uint32_t>(::geteuid());
    row.sample.startTime = identity ? identity->startTime : std::nullopt;
    row.sample.residentBytes = 1 << 20;
    row.cpuPercent = cpu;
    return row;
}

// Polls until the process shows the state letter (a signal reaches it
// asynchronously), for up to 20 s; never a timing assertion.
inline bool reachesState(pid_t pid, char state)
{
    for (int i = 0; i < 800; ++i) {
        if (processState(pid) == state) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

// A monitor on fakes acting for the user that runs the tests.
struct LiveUserRig {
    ManualClock clock{Date::fromTimeIntervalSince1970(static_cast<double>(::time(nullptr)))};
    InMemorySettingsStore settings;
    FakeSleeper sleeper;
    FakeTickSource* source = nullptr;
    FakeRunningApplications apps;
    SamplerDemandBoard demands;
    std::unique_ptr<TimelineModel> timeline;
    std::unique_ptr<ProcessMonitor> monitor;

    LiveUserRig()
    {
        timeline = std::make_unique<TimelineModel>(settings, std::make_unique<RecordingTimeline>());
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
            nullptr,
            nullptr,
            nullptr,
            static_cast<uint32_t>(::geteuid()),
            static_cast<int32_t>(::getpid()),
        });
    }
    ~LiveUserRig() { monitor->resumeAllSuspended(); }

    // Applies a full tick with these rows.
    void apply(std::vector<ProcessRow> rows, double cpu = 0.3)
    {
        MonitorSnapshot s;
        s.date = clock.now();
        s.includesProcesses = true;
        s.rows = std::move(rows);
        s.system.cpu = HostCPUUsage{cpu * 0.6, cpu * 0.4};
        monitor->apply(s);
    }
};

}  // namespace zentrol::test

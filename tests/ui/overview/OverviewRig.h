#pragma once

// A live monitor on hand-driven fakes whose user is the one running the
// tests, so real child processes can be acted on.

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <thread>
#include <string>
#include <vector>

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

// Two busy children (shell loops) for a tick under an open menu or sheet,
// with the CPU each tick reports for them crossing: first the first far
// ahead, then the second, so a ranked list swaps them. The ticks are the
// test's, so the swap comes exactly when the test wants it; the one ended by
// `endFirst` drops out. Whatever receives a signal is read from the
// children's own state, never from the view.
struct CrossingChildren {
    std::unique_ptr<ChildProcess> first;
    std::unique_ptr<ChildProcess> second;
    std::string firstName = "b68spin";
    std::string secondName = "b68spin2";

    CrossingChildren()
        : first(std::make_unique<ChildProcess>(std::vector<std::string>{"sh", "-c", "while :; do :; done"})),
          second(std::make_unique<ChildProcess>(std::vector<std::string>{"sh", "-c", "while :; do :; done"})),
          firstPID_(first->pid())
    {
    }
    // The first's pid, also once it has ended.
    pid_t firstPID() const { return firstPID_; }
    pid_t secondPID() const { return second->pid(); }

    // The rows of a tick; `crossed` once the second has overtaken the first.
    std::vector<ProcessRow> rows(bool crossed) const
    {
        std::vector<ProcessRow> out;
        if (first) out.push_back(rowOf(first->pid(), firstName, crossed ? 4 : 96));
        out.push_back(rowOf(second->pid(), secondName, crossed ? 97 : 3));
        return out;
    }
    // The first ends before the choice and is listed no more: killed and
    // reaped, or, `leftUnreaped`, killed and left a zombie, as a parent that
    // reaps late leaves it (this test is its parent, and reaps it when the
    // value goes).
    void endFirst(bool leftUnreaped = false)
    {
        if (leftUnreaped && first && ::kill(first->pid(), SIGKILL) == 0) {
            for (int i = 0; i < 800 && processState(first->pid()) != 'Z'; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            unreaped_ = std::move(first);
        }
        first.reset();
    }

private:
    pid_t firstPID_;
    std::unique_ptr<ChildProcess> unreaped_;
};

}  // namespace zentrol::test

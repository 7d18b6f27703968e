#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/common/Date.h"

namespace zentrol {

// Cumulative disk and wake-up counters of one process since it started.
struct ProcessIOCounters {
    uint64_t diskBytesRead = 0;
    uint64_t diskBytesWritten = 0;
    uint64_t idleWakeups = 0;
    uint64_t interruptWakeups = 0;

    friend bool operator==(const ProcessIOCounters&, const ProcessIOCounters&) = default;
};

// One reading of one process.
struct ProcessSample {
    int32_t pid = 0;
    int32_t ppid = 0;
    std::string name;
    std::optional<std::string> path;
    uint32_t uid = 0;
    std::string userName;
    std::optional<uint64_t> cpuTimeNs;
    std::optional<uint64_t> residentBytes;
    std::optional<uint64_t> footprintBytes;
    std::optional<int64_t> threads;
    std::optional<Date> startTime;
    std::optional<ProcessIOCounters> io;
    bool accessDenied = false;
    std::optional<int32_t> responsiblePID;
    // It has died and waits for its parent to reap it, or is on its way out:
    // what was read of it is its identity, none of its figures.
    bool exited = false;
    // It runs the kernel's own code, no program (a kernel thread).
    bool kernelThread = false;

    bool hasCPUTime() const { return cpuTimeNs.has_value(); }

    friend bool operator==(const ProcessSample&, const ProcessSample&) = default;
};

// Two readings of a pid name the same process when either start time is
// unknown or the two lie less than a millisecond apart.
constexpr double sameProcessStartTolerance = 0.001;

inline bool isSameProcess(const std::optional<Date>& a, const std::optional<Date>& b)
{
    if (!a || !b) return true;
    const double d = a->timeIntervalSince(*b);
    return (d < 0 ? -d : d) < sameProcessStartTolerance;
}

}  // namespace zentrol

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/common/Clock.h"
#include "core/process/ProcessIORateCalculator.h"
#include "core/process/ThroughputCalculator.h"
#include "core/process/CPUUsageCalculator.h"
#include "services/HardwareSampler.h"
#include "services/MonitorSnapshot.h"
#include "zentrol/platform/ProcessReader.h"
#include "services/SamplerDemandBoard.h"
#include "zentrol/platform/SystemReader.h"

namespace zentrol {

// The one place that reads the machine and every process. Each pass is a
// blocking call that returns a MonitorSnapshot; passes from several threads
// are taken one at a time, and all state between passes (rate calculators,
// caches, the previous host ticks) lives here. Failed readings are left out;
// nothing throws.
class SamplingEngine {
public:
    static constexpr uint64_t minimumIntervalNs = 250'000'000;
    static constexpr size_t maxVersionNamedCommands = 512;

    // Completes, in place, the samples of processes whose counters were
    // refused (the privileged helper's task counters); returns how many it
    // completed. Blocks for at most its own time-out.
    using TaskCounterCompletion = std::function<size_t(std::vector<ProcessSample>&)>;

    // This machine, on the system clock.
    SamplingEngine();
    // The same, completing refused counters with `completion`.
    explicit SamplingEngine(TaskCounterCompletion completion);
    // Whether a snapshot's processes need their wake-ups: only the energy
    // they feed tells them, and a report of health names that only on battery.
    enum class WakeUps { wanted, onBatteryOnly };
    // This machine for one snapshot of a pass or two (a command's, a
    // shortcut's): nothing is set up that pays off only over many passes.
    static std::unique_ptr<SamplingEngine> forOneSnapshot(WakeUps wakeUps = WakeUps::wanted);
    SamplingEngine(ProcessReader& processes, SystemReader& system, const Clock& clock,
                   TaskCounterCompletion completion = {}, SamplerDemandBoard& demands = SamplerDemandBoard::shared());
    ~SamplingEngine();
    SamplingEngine(const SamplingEngine&) = delete;
    SamplingEngine& operator=(const SamplingEngine&) = delete;

    // One pass: the processes first when asked for, then the machine.
    MonitorSnapshot sample(HostReadings readings, bool includeProcesses);

    // One process, named and with its user; none when it can't be read.
    std::optional<ProcessSample> processSample(int32_t pid);
    // The first argument of a process whose executable is named like a
    // version number ("2.1.3"), read once per process start.
    std::optional<std::string> commandName(int32_t pid, const std::optional<std::string>& path,
                                           std::optional<Date> startTime);
    // The login name, or the uid in decimal without a password entry.
    std::string userName(uint32_t uid);

private:
    SamplingEngine(std::unique_ptr<ProcessReader> processes, std::unique_ptr<SystemReader> system);

    std::optional<ProcessSample> readProcess(int32_t pid);
    std::optional<std::string> commandNameLocked(int32_t pid, const std::optional<std::string>& path,
                                                 std::optional<Date> startTime);
    // The first argument of a process, read once per process start.
    std::optional<std::string> firstArgumentLocked(int32_t pid, std::optional<Date> startTime);
    std::string userNameLocked(uint32_t uid);
    SystemSnapshot systemSnapshot(Date date, uint64_t nowNs, HostReadings readings);
    std::pair<std::optional<Throughput>, std::optional<Throughput>> throughput(uint64_t nowNs, HostReadings readings);
    std::optional<HostCPUUsage> hostCPUUsage();
    std::optional<MemorySnapshot> memorySnapshot();

    std::unique_ptr<ProcessReader> ownedProcesses_;
    std::unique_ptr<SystemReader> ownedSystem_;
    ProcessReader& processes_;
    SystemReader& system_;
    const Clock& clock_;
    TaskCounterCompletion completion_;
    SamplerDemandBoard& demands_;

    std::mutex mutex_;
    std::optional<std::pair<uint64_t, uint64_t>> memoryGeometry_;  // page size, physical memory
    CPUUsageCalculator calculator_{minimumIntervalNs};
    ProcessIORateCalculator ioCalculator_{minimumIntervalNs};
    ThroughputCalculator networkCalculator_{64};
    ThroughputCalculator diskCalculator_{64};
    std::optional<Throughput> lastNetwork_;
    std::optional<Throughput> lastDisk_;
    std::optional<uint64_t> lastSystemSampleNs_;
    std::optional<HostCPUTicks> previousHostTicks_;
    std::unordered_map<uint32_t, std::string> userNameCache_;
    struct CommandName {
        std::optional<Date> start;
        std::optional<std::string> name;
    };
    // By pid: the processes whose first argument names them.
    std::unordered_map<int32_t, CommandName> versionNamedCommands_;
    // By pid: each process's name and what it was made from, made again
    // only when any of that changes (a rename, an exec, another process).
    struct KnownName {
        std::optional<Date> start;
        std::optional<std::string> path;
        std::string kernelName;
        bool executableGone = false;
        std::string name;
        uint64_t pass = 0;
    };
    std::unordered_map<int32_t, KnownName> names_;
    uint64_t pass_ = 0;
    HardwareSampler hardware_;
    bool hasBattery_ = true;
};

}  // namespace zentrol

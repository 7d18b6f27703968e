#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/common/Clock.h"
#include "core/common/Date.h"
#include "core/network/NettopParser.h"
#include "core/network/ProcessNetworkRateCalculator.h"
#include "zentrol/platform/ToolRunner.h"
#include "platform/linux/SocketOwnerIndex.h"
#include "platform/linux/ToolTable.h"

namespace zentrol {

// Where per-process byte counters come from; none when the read failed.
class ProcessNetworkSource {
public:
    virtual ~ProcessNetworkSource() = default;
    virtual std::optional<std::vector<ProcessNetworkCounters>> readCounters() = 0;
};

// Runs nettop (through the tool table) for one sample of per-process totals.
class NettopNetworkSource final : public ProcessNetworkSource {
public:
    static constexpr double defaultDeadlineSeconds = 3.0;

    NettopNetworkSource(ToolRunner& runner, ToolTable tools, double deadlineSeconds = defaultDeadlineSeconds);
    // None when nettop is not an executable file, does not start, fails or
    // runs past the deadline (reading its output included).
    std::optional<std::vector<ProcessNetworkCounters>> readCounters() override;

private:
    ToolRunner& runner_;
    ToolTable tools_;
    double deadlineSeconds_;
};

// The same per-process totals as the nettop stand-in prints (each process's
// TCP sockets' received and acknowledged bytes), read in this process from
// the kernel's socket table, without starting a program every second.
// Owners come from a socket owner index, which looks for the holders of a
// socket it doesn't know yet without reading every process's open files.
// Used on one thread at a time (the sampler's).
class SocketTableNetworkSource final : public ProcessNetworkSource {
public:
    static constexpr double defaultRescanSeconds = SocketOwnerIndex::defaultFullScanSeconds;

    // With an index of its own.
    explicit SocketTableNetworkSource(const Clock& clock, std::string procRoot = "/proc",
                                      double rescanSeconds = defaultRescanSeconds);
    // With a shared index (the app's), which outlives the source.
    explicit SocketTableNetworkSource(SocketOwnerIndex& owners, std::string procRoot = "/proc");
    std::optional<std::vector<ProcessNetworkCounters>> readCounters() override;
    // How often every process's open files were read, for tests and benchmarks.
    int ownerScans() const { return owners_.fullScans(); }
    const SocketOwnerIndex& owners() const { return owners_; }

private:
    std::unique_ptr<SocketOwnerIndex> ownIndex_;
    SocketOwnerIndex& owners_;
    std::string procRoot_;
};

// One nettop reading: the per-process rates since the previous one (none
// until there is a baseline) and the names nettop printed.
struct ProcessNetworkReading {
    Date date;  // when the read began
    std::optional<PidMap<Throughput>> rates;
    // Pids with counters but nothing earlier to compare them with: their
    // rates are not known yet (sorted).
    std::vector<int32_t> unmeasured;
    PidMap<std::string> names;

    friend bool operator==(const ProcessNetworkReading&, const ProcessNetworkReading&) = default;
};

// Takes the readings of per-process traffic. After three failed reads in a
// row it pauses for ten minutes. Reads are serialised; the calculator and
// the failure count belong to the sampler alone.
class ProcessNetworkSampler {
public:
    // Readings are paused.
    struct Unavailable {
        friend bool operator==(const Unavailable&, const Unavailable&) = default;
    };
    using Outcome = std::variant<ProcessNetworkReading, Unavailable>;

    static constexpr uint64_t minimumIntervalNs = 250'000'000;
    static constexpr int failuresBeforePause = 3;
    static constexpr double pauseSeconds = 600;

    ProcessNetworkSampler(std::unique_ptr<ProcessNetworkSource> source, const Clock& clock);

    // None when not due, and after a failed read short of the third.
    std::optional<Outcome> read(bool due);

private:
    std::mutex mutex_;
    std::unique_ptr<ProcessNetworkSource> source_;
    const Clock& clock_;
    ProcessNetworkRateCalculator calculator_{minimumIntervalNs};
    int failures_ = 0;
    std::optional<Date> retryAfter_;
};

}  // namespace zentrol

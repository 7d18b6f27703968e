#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/network/NettopParser.h"
#include "core/process/ProcessRow.h"
#include "core/process/ThroughputCalculator.h"

namespace zentrol {

// Per-process receive and send rates from two nettop readings, stepped with
// the system's monotonic uptime in nanoseconds.
class ProcessNetworkRateCalculator {
public:
    explicit ProcessNetworkRateCalculator(uint64_t minimumIntervalNs) : minimumIntervalNs_(minimumIntervalNs) {}

    // None while there is no baseline, when the clock did not move forward
    // (the reading becomes the baseline), and sooner than the minimum
    // interval after the baseline (which stays). Otherwise the rates of the
    // pids present under the same name in both readings that moved a byte.
    std::optional<PidMap<Throughput>> rates(const std::vector<ProcessNetworkCounters>& counters, uint64_t monotonicNs);
    // The pids of the last rates given whose counters had nothing earlier to
    // be compared with (absent from the baseline, under another name there,
    // or both counters lower), sorted: their rates are not known yet.
    const std::vector<int32_t>& unmeasured() const { return unmeasured_; }
    void reset();
    bool hasBaseline() const { return lastMonotonicNs_.has_value(); }
    uint64_t minimumIntervalNs() const { return minimumIntervalNs_; }

private:
    void makeBaseline(const std::vector<ProcessNetworkCounters>& counters, uint64_t monotonicNs);

    PidMap<ProcessNetworkCounters> previous_;
    std::vector<int32_t> unmeasured_;
    std::optional<uint64_t> lastMonotonicNs_;
    uint64_t minimumIntervalNs_;
};

}  // namespace zentrol

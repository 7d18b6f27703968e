#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/process/ProcessRow.h"

namespace zentrol {

// Per-process disk and wake-up rates, stepped once per tick with one
// monotonic clock reading. Recognises a reused pid by its start time.
class ProcessIORateCalculator {
public:
    struct Previous {
        ProcessIOCounters counters;
        std::optional<Date> startTime;
    };

    explicit ProcessIORateCalculator(uint64_t minimumIntervalNs) : minimumIntervalNs_(minimumIntervalNs) {}

    PidMap<ProcessIORates> update(const std::vector<ProcessSample>& samples, uint64_t clockNs, Date now);
    void reset();

    uint64_t minimumIntervalNs() const { return minimumIntervalNs_; }

private:
    uint64_t minimumIntervalNs_;
    PidMap<Previous> previous_;
    std::optional<uint64_t> lastMonotonicNs_;
    std::optional<Date> lastDate_;
    PidMap<ProcessIORates> lastResult_;
};

}  // namespace zentrol

#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/process/PerProcessRateState.h"

namespace zentrol {

struct ProcessIOBaseline {
    ProcessIOCounters counters;
    std::optional<Date> startTime;
};

// Per-process disk and wake-up rates, stepped once per tick with one
// monotonic clock reading. Recognises a reused pid by its start time.
class ProcessIORateCalculator : public PerProcessRateState<ProcessIOBaseline, ProcessIORates> {
public:
    using Previous = ProcessIOBaseline;

    explicit ProcessIORateCalculator(uint64_t minimumIntervalNs) : PerProcessRateState(minimumIntervalNs) {}

    // The answers stay valid until the next step.
    const PidMap<ProcessIORates>& update(const std::vector<ProcessSample>& samples, uint64_t clockNs, Date now);
};

}  // namespace zentrol

#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/process/PerProcessRateState.h"

namespace zentrol {

struct CPUTimeBaseline {
    uint64_t cpuTimeNs = 0;
    std::optional<Date> startTime;
};

// Each process's CPU percentage over the last interval (100 = one full core),
// stepped once per tick with the clock reading the I/O calculator gets.
class CPUUsageCalculator : public PerProcessRateState<CPUTimeBaseline, double> {
public:
    using Previous = CPUTimeBaseline;

    explicit CPUUsageCalculator(uint64_t minimumIntervalNs) : PerProcessRateState(minimumIntervalNs) {}

    // The answers stay valid until the next step.
    const PidMap<double>& update(const std::vector<ProcessSample>& samples, uint64_t clockNs, Date now);
};

}  // namespace zentrol

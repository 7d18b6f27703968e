#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/process/ProcessRow.h"

namespace zentrol {

// Each process's CPU percentage over the last interval (100 = one full core),
// stepped once per tick with the clock reading the I/O calculator gets.
class CPUUsageCalculator {
public:
    struct Previous {
        uint64_t cpuTimeNs = 0;
        std::optional<Date> startTime;
    };

    explicit CPUUsageCalculator(uint64_t minimumIntervalNs) : minimumIntervalNs_(minimumIntervalNs) {}

    PidMap<double> update(const std::vector<ProcessSample>& samples, uint64_t clockNs, Date now);
    void reset();

    uint64_t minimumIntervalNs() const { return minimumIntervalNs_; }

private:
    uint64_t minimumIntervalNs_;
    PidMap<Previous> previous_;
    std::optional<uint64_t> lastMonotonicNs_;
    std::optional<Date> lastDate_;
    PidMap<double> lastResult_;
};

}  // namespace zentrol

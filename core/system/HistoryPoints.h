#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "core/common/Date.h"

namespace zentrol {

// One point of one process's short history.
struct ProcessHistoryPoint {
    int64_t tick = 0;
    Date date;
    double cpuPercent = 0;
    uint64_t memoryBytes = 0;
    double diskReadRate = 0;
    double diskWriteRate = 0;

    int64_t id() const { return tick; }
    friend bool operator==(const ProcessHistoryPoint&, const ProcessHistoryPoint&) = default;
};

// One point of the whole machine's history.
struct SystemHistoryPoint {
    int64_t tick = 0;
    Date date;
    double cpuUser = 0;
    double cpuSystem = 0;
    double memoryUsed = 0;
    double networkIn = 0;
    double networkOut = 0;
    double diskRead = 0;
    double diskWrite = 0;
    std::optional<double> gpu;

    int64_t id() const { return tick; }
    double cpuTotal() const
    {
        const double sum = cpuUser + cpuSystem;
        return std::isnan(sum) ? 1.0 : std::min(sum, 1.0);
    }
    friend bool operator==(const SystemHistoryPoint&, const SystemHistoryPoint&) = default;
};

}  // namespace zentrol

#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/common/PlistValue.h"

namespace zentrol {

// The GPU's utilisation from an accelerator's performance statistics.
struct GPUStatistics {
    static constexpr std::array<std::string_view, 3> keys{"Device Utilization %", "GPU Activity(%)",
                                                          "Renderer Utilization %"};

    // The first key holding a finite number, clamped into 0…100, as a fraction.
    static std::optional<double> utilization(const PlistValue::Dictionary& statistics);

    // Linux's gpu_busy_percent rendered as performance statistics.
    static PlistValue::Dictionary statisticsFromBusyPercent(std::optional<int64_t> busyPercent);
};

}  // namespace zentrol

#include "core/system/GPUStatistics.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/system/SensorValue.h"

namespace zentrol {

std::optional<double> GPUStatistics::utilization(const PlistValue::Dictionary& statistics)
{
    for (std::string_view key : keys) {
        const auto it = statistics.find(std::string(key));
        if (it == statistics.end()) continue;
        const auto value = SensorValue::real(&it->second);
        if (value && std::isfinite(*value)) return std::clamp(*value, 0.0, 100.0) / 100.0;
    }
    return std::nullopt;
}

PlistValue::Dictionary GPUStatistics::statisticsFromBusyPercent(std::optional<int64_t> busyPercent)
{
    PlistValue::Dictionary d;
    if (busyPercent) d.emplace(std::string(keys[0]), PlistValue::integer(*busyPercent));
    return d;
}

}  // namespace zentrol

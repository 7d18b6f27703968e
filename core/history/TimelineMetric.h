#pragma once

#include <array>
#include <string_view>

#include "core/common/EnumRaw.h"

namespace zentrol {

// What offenders are ranked by.
enum class TimelineMetric { cpu, memory, disk };

constexpr std::string_view rawValue(TimelineMetric metric)
{
    switch (metric) {
    case TimelineMetric::cpu: return "cpu";
    case TimelineMetric::memory: return "memory";
    case TimelineMetric::disk: return "disk";
    }
    return "cpu";
}

template <>
struct EnumCases<TimelineMetric> {
    static constexpr std::array all{TimelineMetric::cpu, TimelineMetric::memory, TimelineMetric::disk};
};

}  // namespace zentrol

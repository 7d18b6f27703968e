#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Date.h"
#include "core/common/EnumRaw.h"
#include "core/history/TimelineOffender.h"

namespace zentrol {

// What the heaviest apps of a span are ranked by.
enum class RangeAppMetric { cpu, memory, disk };

constexpr std::string_view rawValue(RangeAppMetric metric)
{
    switch (metric) {
    case RangeAppMetric::cpu: return "cpu";
    case RangeAppMetric::memory: return "memory";
    case RangeAppMetric::disk: return "disk";
    }
    return "cpu";
}

template <>
struct EnumCases<RangeAppMetric> {
    static constexpr std::array all{RangeAppMetric::cpu, RangeAppMetric::memory, RangeAppMetric::disk};
};

constexpr std::string_view label(RangeAppMetric metric)
{
    switch (metric) {
    case RangeAppMetric::cpu: return "CPU";
    case RangeAppMetric::memory: return "Memory";
    case RangeAppMetric::disk: return "Disk";
    }
    return "CPU";
}

// One app's totals over a span of recorded offender snapshots.
struct RangeApp {
    std::string name;
    double cpuSeconds = 0;       // core-seconds
    uint64_t averageMemory = 0;  // bytes, over the seconds the app was recorded
    uint64_t peakMemory = 0;
    double diskBytes = 0;  // read + written
    double seconds = 0;    // covered seconds of the snapshots naming the app

    const std::string& id() const { return name; }
    double cpuMinutes() const { return cpuSeconds / 60; }
    double rankingValue(RangeAppMetric metric) const;

    // The heaviest apps by `metric` over [from, to], at most `limit`.
    static std::vector<RangeApp> totals(const std::vector<TimelineOffenderSnapshot>& snapshots, Date from, Date to,
                                        RangeAppMetric metric, size_t limit);
    // One app's share of the whole machine's processors (1 = all busy) in
    // `buckets` equal parts of [from, to].
    static std::vector<double> series(std::string_view name, Date from, Date to,
                                      const std::vector<TimelineOffenderSnapshot>& snapshots, int buckets,
                                      int processors);

    friend bool operator==(const RangeApp&, const RangeApp&) = default;
};

}  // namespace zentrol

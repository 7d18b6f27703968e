#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/common/Date.h"
#include "core/history/TimelineMetric.h"

namespace zentrol {

// One heavy app within an offender snapshot.
struct TimelineOffender {
    static constexpr size_t maxNameBytes = 48;

    std::string name;  // at most maxNameBytes of UTF-8
    float cpuPercent = 0;  // 100 = one core
    uint64_t memoryBytes = 0;
    float diskReadRate = 0;  // bytes per second
    float diskWriteRate = 0;
    float networkInRate = 0;
    float networkOutRate = 0;

    TimelineOffender() = default;
    // The name is clipped to whole characters within maxNameBytes.
    TimelineOffender(std::string_view name, float cpuPercent, uint64_t memoryBytes, float diskReadRate,
                     float diskWriteRate, float networkInRate = 0, float networkOutRate = 0);

    double value(TimelineMetric metric) const;
    // A rate as totals may use it: negative, infinite or NaN rates (which no
    // reading produces, but a damaged file can) count as 0.
    static float usableRate(float rate) { return rate > 0 && rate <= std::numeric_limits<float>::max() ? rate : 0.0f; }
    double networkValue() const { return static_cast<double>(networkInRate) + static_cast<double>(networkOutRate); }

    friend bool operator==(const TimelineOffender&, const TimelineOffender&) = default;
};

// The heaviest apps over the interval of `span` seconds centred on `date`,
// in ranking order.
struct TimelineOffenderSnapshot {
    Date date;
    float span = 0;
    std::vector<TimelineOffender> offenders;

    // Offenders whose figure is above 0, largest first, equal figures by name.
    std::vector<TimelineOffender> top(TimelineMetric metric, size_t limit) const;
    std::vector<TimelineOffender> topNetwork(size_t limit) const;

    friend bool operator==(const TimelineOffenderSnapshot&, const TimelineOffenderSnapshot&) = default;
};

// Ranks offenders by `key`, larger first, equal values by name; keeps only
// values above 0 (so a NaN never reaches the sort) and at most `limit`.
std::vector<TimelineOffender> rankOffenders(std::vector<TimelineOffender> offenders, size_t limit,
                                            const std::function<double(const TimelineOffender&)>& key);

}  // namespace zentrol

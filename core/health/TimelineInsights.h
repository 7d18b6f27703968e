#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/common/Date.h"
#include "core/history/TimelineSample.h"

namespace zentrol {

// One strained moment of the recorded history.
struct SlowMoment {
    Date date;
    double score = 0;
    TimelineSample sample;

    // "CPU 87%", "Memory pressure Warning", "Thermal Fair", "Heavy disk I/O";
    // "Busy" when none applies.
    std::vector<std::string> reasons() const;

    friend bool operator==(const SlowMoment&, const SlowMoment&) = default;
};

// Finds the moments when the machine was under the most strain.
struct TimelineInsights {
    // CPU (the mean, or 0.8 of the peak when that is larger), plus 0.5 for a
    // memory-pressure warning and 1.0 when critical, 0.15 per thermal step,
    // and up to 0.2 for disk traffic (reached at 200 MiB/s).
    static double score(const TimelineSample& sample);

    // Highest score first (later first among equals), each at least
    // `minimumSpacing` seconds from every moment already taken.
    static std::vector<SlowMoment> slowMoments(const std::vector<TimelineSample>& samples, int64_t limit,
                                               double minimumSpacing, double minimumScore);
};

}  // namespace zentrol

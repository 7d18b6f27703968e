#pragma once

#include <optional>
#include <vector>

#include "core/common/Date.h"
#include "core/history/TimelineSample.h"

namespace zentrol {

// The worst moments of a span of recorded samples, each dated at the first
// sample that reached it, and the seconds spent at a limit.
struct TimelinePeaks {
    struct Peak {
        double value = 0;
        Date date;
        friend bool operator==(const Peak&, const Peak&) = default;
    };

    std::optional<Peak> cpu;           // fraction of the whole machine
    std::optional<Peak> pressure;      // kernel level 2 or 4
    std::optional<Peak> thermal;       // state 1–3
    std::optional<Peak> batteryDrain;  // watts
    double throttledSeconds = 0;       // thermal state serious or worse
    double pressureSeconds = 0;        // pressure warning or worse
    double recordedSeconds = 0;

    TimelinePeaks() = default;
    // `samples` sorted by date.
    TimelinePeaks(const std::vector<TimelineSample>& samples, Date from, Date to);

    friend bool operator==(const TimelinePeaks&, const TimelinePeaks&) = default;
};

}  // namespace zentrol

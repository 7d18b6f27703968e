#pragma once

#include <optional>
#include <vector>

#include "core/common/Date.h"

namespace zentrol {

// One CPU sample of one process, in percent of one core.
struct CPUPoint {
    Date date;
    double percent = 0;

    friend bool operator==(const CPUPoint&, const CPUPoint&) = default;
};

// Windows over a CPU history that runs oldest first.
struct CPUWindow {
    // The points at most `window` seconds old and not dated after `now`.
    static std::vector<CPUPoint> points(const std::vector<CPUPoint>& history, Date now, double window);
    // Their mean; nothing when the window holds no point.
    static std::optional<double> average(const std::vector<CPUPoint>& history, Date now, double window);
    // The runaway test: at least three points covering 90 % of the duration,
    // 90 % of them at or above the threshold and their mean too; the mean.
    static std::optional<double> sustainedAverage(const std::vector<CPUPoint>& history, Date now, double threshold,
                                                  double duration);
};

}  // namespace zentrol

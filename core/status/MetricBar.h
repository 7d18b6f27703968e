#pragma once

#include <optional>

namespace zentrol {

// The fill of a bar beside a figure.
struct MetricBar {
    // √(value / max), capped at 1, so small values stay visible; any positive
    // value gets at least 0.02. Zero for a missing, non-positive or
    // non-finite value and for a maximum that is not a positive finite number.
    static double fraction(std::optional<double> value, double max);
};

}  // namespace zentrol

#include "core/status/MetricBar.h"

#include <algorithm>
#include <cmath>

namespace zentrol {

double MetricBar::fraction(std::optional<double> value, double max)
{
    if (!value || !std::isfinite(*value) || *value <= 0) return 0;
    if (!std::isfinite(max) || max <= 0) return 0;
    return std::max(std::sqrt(std::min(*value / max, 1.0)), 0.02);
}

}  // namespace zentrol

#include "core/system/FanLimits.h"

#include <algorithm>
#include <cmath>


namespace zentrol {

std::optional<FanLimits> FanLimits::validated(std::optional<double> min, std::optional<double> max)
{
    if (!min || !max || !std::isfinite(*min) || !std::isfinite(*max)) return std::nullopt;
    if (*min < 0 || *max <= 0 || *max > FanValidation::maxRPM || *min >= *max) return std::nullopt;
    return FanLimits{*min, *max};
}

double FanLimits::clamp(double value) const
{
    if (!std::isfinite(value)) return minRPM;
    return std::clamp(value, minRPM, maxRPM);
}

double FanLimits::rpm(double fraction) const
{
    const double f = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    return clamp(minRPM + (maxRPM - minRPM) * f);
}

double FanLimits::fraction(double value) const
{
    if (!std::isfinite(value)) return 0;
    return std::clamp((value - minRPM) / (maxRPM - minRPM), 0.0, 1.0);
}

}  // namespace zentrol

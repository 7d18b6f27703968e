#include "core/status/Breathing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zentrol {

double Breathing::period(double load)
{
    if (!std::isfinite(load) || load < 0) return slowestPeriod;
    return slowestPeriod - (slowestPeriod - fastestPeriod) * std::min(load, 1.0);
}

double Breathing::opacity(double load, double time)
{
    const double p = period(load);
    // A clock that is not finite stands still at the start of a breath.
    const double phase = std::isfinite(time) ? 2 * std::numbers::pi * std::fmod(time, p) / p : 0;
    const double wave = 0.5 - 0.5 * std::cos(phase);
    const double amplitude = load >= 0 ? 0.35 + 0.65 * std::min(load, 1.0) : 0.35;
    return 0.25 + 0.75 * amplitude * wave;
}

}  // namespace zentrol

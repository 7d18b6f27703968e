#include "core/health/EnergyGuardPolicy.h"

#include <cmath>

#include "core/common/AsciiText.h"

namespace zentrol {

std::string EnergyGuardReason::explanation() const
{
    constexpr std::string_view consequence = " so Zentrol samples less often (at most every 5 s) and pauses row sparklines.";
    if (kind == Kind::lowPowerMode) return "Low Power Mode is on," + std::string(consequence);
    return "Your Mac is " + AsciiText::lowercased(title(level)) + " hot," + std::string(consequence);
}

bool EnergyGuardPolicy::isEngaged() const { return reason().has_value(); }

std::optional<EnergyGuardReason> EnergyGuardPolicy::reason() const
{
    if (!isEnabled) return std::nullopt;
    if (lowPowerMode) return EnergyGuardReason::lowPowerMode();
    if (reducesPerformance(thermal)) return EnergyGuardReason::thermal(thermal);
    return std::nullopt;
}

double EnergyGuardPolicy::interval(bool foreground, double base, double background) const
{
    if (!isEngaged()) return foreground ? base : background;
    // fmax: a NaN period still gets the floor.
    return foreground ? std::fmax(base, foregroundFloor) : std::fmax(background, backgroundFloor);
}

double EnergyGuardPolicy::samplesPerMinute(bool foreground, double base, double background) const
{
    const double period = interval(foreground, base, background);
    return period > 0 ? 60 / period : 0;
}

}  // namespace zentrol

#include "platform/linux/ThermalZone.h"

#include <algorithm>
#include <cmath>

namespace zentrol {

ThermalLevel ThermalZone::level() const
{
    if (!std::isfinite(celsius)) return ThermalLevel::nominal;
    ThermalLevel result = ThermalLevel::nominal;
    for (const TripPoint& trip : trips) {
        if (!std::isfinite(trip.celsius)) continue;
        ThermalLevel reached = ThermalLevel::nominal;
        if (trip.type == "hot" || trip.type == "critical") {
            if (celsius >= trip.celsius) reached = ThermalLevel::critical;
        } else if (trip.type == "passive") {
            if (celsius >= trip.celsius) reached = ThermalLevel::serious;
            else if (celsius >= trip.celsius - 10) reached = ThermalLevel::fair;
        }
        result = std::max(result, reached);
    }
    return result;
}

ThermalLevel ThermalZone::level(const std::vector<ThermalZone>& zones)
{
    ThermalLevel result = ThermalLevel::nominal;
    for (const ThermalZone& zone : zones) result = std::max(result, zone.level());
    return result;
}

}  // namespace zentrol

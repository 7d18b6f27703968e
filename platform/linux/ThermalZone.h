#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/system/ThermalLevel.h"

namespace zentrol {

// One Linux thermal zone with its trip points, all in degrees Celsius.
struct ThermalZone {
    struct TripPoint {
        std::string type;  // "passive", "active", "hot", "critical"
        double celsius = 0;
        friend bool operator==(const TripPoint&, const TripPoint&) = default;
    };
    double celsius = 0;
    std::vector<TripPoint> trips;

    // Against its own trips: at a hot or critical trip critical, at a passive
    // trip (where the kernel starts throttling) serious, within 10 °C of it fair.
    ThermalLevel level() const;

    // The hottest level of all zones; nominal without any.
    static ThermalLevel level(const std::vector<ThermalZone>& zones);

    friend bool operator==(const ThermalZone&, const ThermalZone&) = default;
};

}  // namespace zentrol

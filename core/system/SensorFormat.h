#pragma once

#include <optional>
#include <string>

namespace zentrol {

// Temperature and fan-speed texts; the temperatures follow the user's unit.
struct SensorFormat {
    static std::string compactTemperatureText(std::optional<double> celsius);  // "45°"
    static std::string temperatureText(std::optional<double> celsius);         // "45 °C"
    static std::string rpmText(std::optional<double> rpm);                     // "1200 rpm", "Off"
};

}  // namespace zentrol

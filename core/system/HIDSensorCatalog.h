#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/system/SensorGroup.h"
#include "core/system/SensorSnapshot.h"

namespace zentrol {

// Turns the free-form names of HID temperature sensors (and the hwmon labels
// translated into the same words) into a group and a label.
struct HIDSensorCatalog {
    struct Classification {
        SensorGroup group = SensorGroup::system;
        std::string label;

        friend bool operator==(const Classification&, const Classification&) = default;
    };

    // Nothing for calibration sensors and blank names.
    static std::optional<Classification> classify(std::string_view rawName);
    // The last run of ASCII digits as a number; nothing when there is none or it overflows.
    static std::optional<int64_t> lastNumber(std::string_view text);
    // Readings in the order given: each raw name once, plausible values only,
    // and a repeated label numbered " (2)", " (3)"….
    static std::vector<TemperatureReading> readings(const std::vector<std::pair<std::string, double>>& raw);
};

}  // namespace zentrol

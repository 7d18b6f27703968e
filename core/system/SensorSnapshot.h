#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/system/SensorGroup.h"

namespace zentrol {

// One temperature; `id` is the source's own name (an SMC key or a raw HID name).
struct TemperatureReading {
    std::string id;
    std::string label;
    SensorGroup group = SensorGroup::system;
    double celsius = 0;

    friend bool operator==(const TemperatureReading&, const TemperatureReading&) = default;
};

// One fan by its SMC index, counted from 0.
struct FanReading {
    int64_t index = 0;
    double rpm = 0;
    std::optional<double> minRPM;
    std::optional<double> maxRPM;

    std::string name() const;  // "Fan 1" for index 0
    bool isStopped() const { return rpm < 1; }
    // rpm ÷ maxRPM in 0…1, when the maximum is known.
    std::optional<double> speedFraction() const;

    friend bool operator==(const FanReading&, const FanReading&) = default;
};

// A plausible temperature is finite and within 5…125 °C.
struct TemperatureValidation {
    static constexpr double minimum = 5;
    static constexpr double maximum = 125;
    static std::optional<double> validated(std::optional<double> celsius);
};

// A plausible fan speed is finite and within 0…12000 rpm.
struct FanValidation {
    static constexpr double maxRPM = 12000;
    static std::optional<double> validated(std::optional<double> rpm);
};

// The temperatures and fans of one reading pass, kept sorted: temperatures by
// group, then by label (case-insensitive, digit runs by value); fans by index.
struct SensorSnapshot {
    std::vector<TemperatureReading> temperatures;
    std::vector<FanReading> fans;

    SensorSnapshot() = default;
    SensorSnapshot(std::vector<TemperatureReading> temperatures, std::vector<FanReading> fans);

    bool isEmpty() const { return temperatures.empty() && fans.empty(); }
    // On equal temperatures the earlier reading wins.
    std::optional<TemperatureReading> hottest(SensorGroup group) const;
    std::optional<double> hottestCPUCelsius() const;
    std::optional<double> fastestFanRPM() const;
    std::vector<std::pair<SensorGroup, std::vector<TemperatureReading>>> grouped() const;

    // Label order: case-insensitive, digit runs compared by value, no locale.
    static bool labelLess(const std::string& a, const std::string& b);

    friend bool operator==(const SensorSnapshot&, const SensorSnapshot&) = default;
};

}  // namespace zentrol

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/PlistValue.h"

namespace zentrol {

// How long the battery lasts or takes to fill.
struct BatteryTimeRemaining {
    enum class Kind { untilEmpty, untilFull, calculating, onAdapter };
    Kind kind = Kind::calculating;
    double seconds = 0;  // for untilEmpty and untilFull

    static BatteryTimeRemaining untilEmpty(double seconds) { return {Kind::untilEmpty, seconds}; }
    static BatteryTimeRemaining untilFull(double seconds) { return {Kind::untilFull, seconds}; }
    static BatteryTimeRemaining calculating() { return {Kind::calculating, 0}; }
    static BatteryTimeRemaining onAdapter() { return {Kind::onAdapter, 0}; }

    // The platform's estimate is −1 while it cannot tell and −2 on external power.
    static BatteryTimeRemaining from(std::optional<double> estimate, bool isCharging,
                                     std::optional<double> timeToFullMinutes);

    // "2h 5m left", "1h 30m to full", "Calculating…", "On power adapter"
    std::string text() const;
    // "1:30"; absent unless a time is known.
    std::optional<std::string> clockText() const;
    // "45m", "1h 5m"; "—" for a negative or non-finite time.
    static std::string durationText(double seconds);

    friend bool operator==(const BatteryTimeRemaining& a, const BatteryTimeRemaining& b)
    {
        const bool timed = a.kind == Kind::untilEmpty || a.kind == Kind::untilFull;
        return a.kind == b.kind && (!timed || a.seconds == b.seconds);
    }
};

// The internal battery's health, capacities, temperature, condition, adapter
// and time remaining. Implausible readings are left absent.
struct BatteryDetails {
    std::optional<int64_t> cycleCount;  // 0…99,999
    std::optional<double> health;  // full-charge ÷ design capacity, within (0.05, 1.5)
    std::optional<int64_t> designCapacity;
    std::optional<int64_t> fullChargeCapacity;
    std::optional<double> temperatureCelsius;  // 5…125
    std::optional<std::string> condition;
    std::optional<int64_t> adapterWatts;  // 1…999
    BatteryTimeRemaining timeRemaining;

    // The battery registry keys a caller reads and passes in.
    static constexpr std::array<std::string_view, 8> registryKeys{
        "CycleCount", "DesignCapacity", "AppleRawMaxCapacity", "NominalChargeCapacity",
        "MaxCapacity", "Temperature",    "ExternalConnected",   "AdapterDetails",
    };

    static BatteryDetails from(const PlistValue::Dictionary& registry, const PlistValue::Dictionary* powerSource,
                               std::optional<double> timeRemainingEstimate, bool isCharging);

    friend bool operator==(const BatteryDetails&, const BatteryDetails&) = default;
};

struct BatteryFormat {
    // "88%" for 0.875; "—" when absent or not finite.
    static std::string percentText(std::optional<double> fraction);
};

}  // namespace zentrol

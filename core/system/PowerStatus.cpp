#include "core/system/PowerStatus.h"

#include <algorithm>
#include <cmath>

#include "core/common/Numeric.h"
#include "core/system/SensorValue.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {
namespace {

// current ÷ max × 100, rounded; only with a positive max and a finite result,
// so a zero or missing max never reaches an integer conversion.
std::optional<int64_t> capacityPercent(const PlistValue::Dictionary& d, const char* currentKey, const char* maxKey)
{
    const auto current = SensorValue::real(d, currentKey);
    const auto max = SensorValue::real(d, maxKey);
    if (!current || !max || !(*max > 0)) return std::nullopt;
    const double percent = Numeric::nearest(*current / *max * 100);
    if (!std::isfinite(percent)) return std::nullopt;
    return Numeric::saturatingInt64(std::clamp(percent, 0.0, 100.0));
}

std::optional<double> batteryWatts(const PlistValue::Dictionary& battery)
{
    auto amperage = SensorValue::integer(battery, "InstantAmperage");
    if (!amperage) amperage = SensorValue::integer(battery, "Amperage");
    const auto voltage = SensorValue::real(battery, "Voltage");
    if (!amperage || !voltage) return std::nullopt;
    const double watts = std::fabs(static_cast<double>(*amperage) * *voltage) / 1'000'000;
    if (!std::isfinite(watts) || watts < PowerStatus::minimumWatts || watts >= 1000) return std::nullopt;
    return watts;
}

}  // namespace

std::optional<PowerStatus> PowerStatus::from(const PlistValue::Dictionary* powerSource,
                                             const PlistValue::Dictionary* battery)
{
    std::optional<int64_t> percent;
    std::optional<bool> charging;
    std::optional<bool> onAC;

    bool sourceUsable = false;
    if (powerSource) {
        const std::string* type = SensorValue::string(*powerSource, "Type");
        sourceUsable = type && *type == "InternalBattery" && SensorValue::boolean(*powerSource, "Is Present").value_or(true);
    }
    if (sourceUsable) {
        percent = capacityPercent(*powerSource, "Current Capacity", "Max Capacity");
        charging = SensorValue::boolean(*powerSource, "Is Charging");
        if (const std::string* state = SensorValue::string(*powerSource, "Power Source State")) onAC = *state == "AC Power";
    }
    if (!sourceUsable && !battery) return std::nullopt;

    std::optional<double> watts;
    if (battery) {
        if (!percent) percent = capacityPercent(*battery, "CurrentCapacity", "MaxCapacity");
        if (!charging) charging = SensorValue::boolean(*battery, "IsCharging");
        if (!onAC) onAC = SensorValue::boolean(*battery, "ExternalConnected");
        watts = batteryWatts(*battery);
        if (!percent && !charging && !onAC && !watts) return std::nullopt;
    }

    PowerStatus status;
    status.percent = percent;
    status.isCharging = charging.value_or(false);
    status.isOnACPower = onAC.value_or(false) || status.isCharging;
    status.watts = watts;
    return status;
}

std::string PowerStatus::summary() const
{
    const std::string percentText = percent ? std::to_string(*percent) + "%" : std::string();
    const std::string separator = " · ";
    if (isCharging) {
        std::string text = "Charging " + percentText;
        if (watts) text += separator + ZentrolFormat::watts(watts);
        return text;
    }
    if (isOnACPower) return percent ? "Power adapter" + separator + percentText : std::string("Power adapter");
    std::string text = "Battery " + percentText;
    if (watts) text += separator + ZentrolFormat::watts(watts);
    return text;
}

std::string_view PowerStatus::symbolName() const
{
    if (isCharging) return "battery.100.bolt";
    if (isOnACPower) return "powerplug";
    if (!percent) return "battery.100";
    if (*percent < 13) return "battery.0";
    if (*percent < 38) return "battery.25";
    if (*percent < 63) return "battery.50";
    if (*percent < 88) return "battery.75";
    return "battery.100";
}

}  // namespace zentrol

#include "core/system/BatteryDetails.h"

#include <cmath>

#include <fmt/format.h>

#include "core/common/Numeric.h"
#include "core/system/SensorValue.h"

namespace zentrol {
namespace {

std::optional<int64_t> roundedMinutes(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0) return std::nullopt;
    return Numeric::saturatingInt64(Numeric::nearest(seconds / 60));
}

std::optional<std::string> nonEmptyString(const PlistValue::Dictionary& d, const char* key)
{
    const std::string* s = SensorValue::string(d, key);
    if (!s || s->empty()) return std::nullopt;
    return *s;
}

std::optional<int64_t> fullChargeCapacityOf(const PlistValue::Dictionary& registry)
{
    if (auto raw = propertyInt(registry, "AppleRawMaxCapacity"); raw && *raw > 0) return raw;
    if (auto nominal = propertyInt(registry, "NominalChargeCapacity"); nominal && *nominal > 0) return nominal;
    // 100 or less is a percentage, not a capacity.
    if (auto max = propertyInt(registry, "MaxCapacity"); max && *max > 100) return max;
    return std::nullopt;
}

std::optional<std::string> conditionOf(const PlistValue::Dictionary* powerSource)
{
    if (!powerSource) return std::nullopt;
    if (auto c = nonEmptyString(*powerSource, "BatteryHealthCondition")) return c;
    auto health = nonEmptyString(*powerSource, "BatteryHealth");
    if (health && *health == "Good") return std::string("Normal");
    return health;
}

std::optional<int64_t> adapterWattsOf(const PlistValue::Dictionary& registry)
{
    if (propertyBool(registry, "ExternalConnected") != true) return std::nullopt;
    const auto it = registry.find("AdapterDetails");
    const PlistValue::Dictionary* adapter = it == registry.end() ? nullptr : it->second.asDictionary();
    if (!adapter) return std::nullopt;
    const auto watts = propertyInt(*adapter, "Watts");
    if (!watts || *watts < 1 || *watts > 999) return std::nullopt;
    return watts;
}

}  // namespace

BatteryTimeRemaining BatteryTimeRemaining::from(std::optional<double> estimate, bool isCharging,
                                                std::optional<double> timeToFullMinutes)
{
    if (isCharging) {
        if (timeToFullMinutes && std::isfinite(*timeToFullMinutes) && *timeToFullMinutes > 0)
            return untilFull(*timeToFullMinutes * 60);
        return calculating();
    }
    if (!estimate || !std::isfinite(*estimate)) return calculating();
    if (*estimate == -2) return onAdapter();
    if (*estimate <= 0) return calculating();
    return untilEmpty(*estimate);
}

std::string BatteryTimeRemaining::text() const
{
    switch (kind) {
    case Kind::untilEmpty: return durationText(seconds) + " left";
    case Kind::untilFull: return durationText(seconds) + " to full";
    case Kind::calculating: return "Calculating…";
    case Kind::onAdapter: return "On power adapter";
    }
    return "Calculating…";
}

std::optional<std::string> BatteryTimeRemaining::clockText() const
{
    if (kind != Kind::untilEmpty && kind != Kind::untilFull) return std::nullopt;
    const auto minutes = roundedMinutes(seconds);
    if (!minutes) return std::nullopt;
    return fmt::format("{}:{:02}", *minutes / 60, *minutes % 60);
}

std::string BatteryTimeRemaining::durationText(double seconds)
{
    const auto minutes = roundedMinutes(seconds);
    if (!minutes) return "—";
    if (*minutes < 60) return std::to_string(*minutes) + "m";
    return std::to_string(*minutes / 60) + "h " + std::to_string(*minutes % 60) + "m";
}

BatteryDetails BatteryDetails::from(const PlistValue::Dictionary& registry, const PlistValue::Dictionary* powerSource,
                                    std::optional<double> timeRemainingEstimate, bool isCharging)
{
    BatteryDetails d;
    if (auto cycles = propertyInt(registry, "CycleCount"); cycles && *cycles >= 0 && *cycles < 100'000)
        d.cycleCount = cycles;
    if (auto design = propertyInt(registry, "DesignCapacity"); design && *design > 0) d.designCapacity = design;
    d.fullChargeCapacity = fullChargeCapacityOf(registry);
    if (d.designCapacity && d.fullChargeCapacity) {
        const double ratio = static_cast<double>(*d.fullChargeCapacity) / static_cast<double>(*d.designCapacity);
        if (std::isfinite(ratio) && ratio > 0.05 && ratio < 1.5) d.health = ratio;
    }
    // Hundredths of a degree Celsius.
    if (auto raw = propertyDouble(registry, "Temperature")) {
        const double celsius = *raw / 100;
        if (std::isfinite(celsius) && celsius >= 5 && celsius <= 125) d.temperatureCelsius = celsius;
    }
    d.condition = conditionOf(powerSource);
    d.adapterWatts = adapterWattsOf(registry);
    const auto toFull = powerSource ? propertyDouble(*powerSource, "Time to Full Charge") : std::nullopt;
    d.timeRemaining = BatteryTimeRemaining::from(timeRemainingEstimate, isCharging, toFull);
    return d;
}

std::string BatteryFormat::percentText(std::optional<double> fraction)
{
    if (!fraction || !std::isfinite(*fraction)) return "—";
    return std::to_string(Numeric::saturatingInt64(Numeric::nearest(*fraction * 100))) + "%";
}

}  // namespace zentrol

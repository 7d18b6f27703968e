#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/common/SettingsKeys.h"
#include "core/system/ThermalLevel.h"

namespace zentrol {

// Why the energy guard is engaged.
struct EnergyGuardReason {
    enum class Kind { thermal, lowPowerMode };
    Kind kind = Kind::lowPowerMode;
    ThermalLevel level = ThermalLevel::nominal;  // meaningful for `thermal` only

    static EnergyGuardReason thermal(ThermalLevel level) { return {Kind::thermal, level}; }
    static EnergyGuardReason lowPowerMode() { return {Kind::lowPowerMode, ThermalLevel::nominal}; }

    std::string explanation() const;

    friend bool operator==(const EnergyGuardReason& a, const EnergyGuardReason& b)
    {
        return a.kind == b.kind && (a.kind != Kind::thermal || a.level == b.level);
    }
};

// Samples less often in Low Power Mode or when the machine runs hot, unless
// the user switched the guard off.
struct EnergyGuardPolicy {
    static constexpr std::string_view settingsKey = SettingsKeys::energyGuardEnabled;  // absent reads as on
    static constexpr double foregroundFloor = 5;
    static constexpr double backgroundFloor = 15;

    bool isEnabled = true;
    bool lowPowerMode = false;
    ThermalLevel thermal = ThermalLevel::nominal;

    bool isEngaged() const;
    std::optional<EnergyGuardReason> reason() const;
    // Seconds between samples, from the loop's normal periods.
    double interval(bool foreground, double base, double background) const;
    double samplesPerMinute(bool foreground, double base, double background) const;

    friend bool operator==(const EnergyGuardPolicy&, const EnergyGuardPolicy&) = default;
};

}  // namespace zentrol

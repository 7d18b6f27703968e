#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zentrol {

// The machine's thermal state, ordered nominal < fair < serious < critical.
enum class ThermalLevel : int { nominal = 0, fair = 1, serious = 2, critical = 3 };

inline constexpr std::array allThermalLevels{ThermalLevel::nominal, ThermalLevel::fair, ThermalLevel::serious,
                                             ThermalLevel::critical};

constexpr std::optional<ThermalLevel> thermalLevelFromRaw(int64_t raw)
{
    if (raw < 0 || raw > 3) return std::nullopt;
    return static_cast<ThermalLevel>(raw);
}

constexpr std::string_view title(ThermalLevel level)
{
    switch (level) {
    case ThermalLevel::nominal: return "Nominal";
    case ThermalLevel::fair: return "Fair";
    case ThermalLevel::serious: return "Serious";
    case ThermalLevel::critical: return "Critical";
    }
    return "Nominal";
}

constexpr std::string_view detail(ThermalLevel level)
{
    switch (level) {
    case ThermalLevel::nominal: return "Thermal state is normal.";
    case ThermalLevel::fair: return "Slightly elevated temperature. macOS may start reducing background work.";
    case ThermalLevel::serious: return "High temperature. macOS is reducing performance to cool down.";
    case ThermalLevel::critical: return "Very high temperature. Performance is heavily reduced.";
    }
    return "";
}

constexpr bool reducesPerformance(ThermalLevel level)
{
    return level == ThermalLevel::serious || level == ThermalLevel::critical;
}

}  // namespace zentrol

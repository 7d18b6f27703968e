#include "core/status/TileStatus.h"

#include <algorithm>
#include <cmath>

namespace zentrol {

StatusLevel TileStatus::thermalLevel(ThermalLevel level)
{
    switch (level) {
    case ThermalLevel::nominal: return StatusLevel::normal;
    case ThermalLevel::fair: return StatusLevel::elevated;
    case ThermalLevel::serious:
    case ThermalLevel::critical: return StatusLevel::critical;
    }
    return StatusLevel::normal;
}

StatusLevel TileStatus::memoryLevel(std::optional<double> usedFraction, MemoryPressure pressure)
{
    if (pressure == MemoryPressure::critical) return StatusLevel::critical;
    if (pressure == MemoryPressure::warning) return StatusLevel::elevated;
    if (!usedFraction || !std::isfinite(*usedFraction)) return StatusLevel::normal;
    return *usedFraction >= StatusThresholds::standard(TileKind::memory).elevated ? StatusLevel::elevated
                                                                                 : StatusLevel::normal;
}

StatusLevel TileStatus::batteryLevel(const std::optional<PowerStatus>& power)
{
    if (!power || power->isCharging || power->isOnACPower) return StatusLevel::normal;
    if (power->percent && *power->percent <= 10) return StatusLevel::critical;
    return StatusThresholds::standard(TileKind::battery).level(power->watts);
}

double TileStatus::load(TileKind kind, std::optional<double> value)
{
    if (!value || !std::isfinite(*value)) return 0;
    double v = *value;
    switch (kind) {
    case TileKind::cpu:
    case TileKind::memory:
    case TileKind::gpu: break;
    case TileKind::disk:
    case TileKind::network:
    case TileKind::battery: v /= StatusThresholds::standard(kind).critical; break;
    case TileKind::thermal: v *= 0.5; break;
    }
    return std::clamp(v, 0.0, 1.0);
}

}  // namespace zentrol

#pragma once

#include <optional>

#include "core/common/StatusLevel.h"
#include "core/system/MemoryPressure.h"
#include "core/system/PowerStatus.h"
#include "core/system/ThermalLevel.h"

namespace zentrol {

// The level rules that need more than one threshold, and how loaded a tile is.
struct TileStatus {
    static StatusLevel thermalLevel(ThermalLevel level);
    // Pressure decides first; the used fraction alone never makes memory critical.
    static StatusLevel memoryLevel(std::optional<double> usedFraction, MemoryPressure pressure);
    // Only a Mac running on its battery can be critical or elevated.
    static StatusLevel batteryLevel(const std::optional<PowerStatus>& power);
    // 0–1: the reading scaled by the tile's critical value.
    static double load(TileKind kind, std::optional<double> value);
};

}  // namespace zentrol

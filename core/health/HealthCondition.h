#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/common/StatusLevel.h"
#include "core/health/HealthSnapshot.h"

namespace zentrol {

// What can be wrong with the machine; the declaration order is the priority.
enum class HealthCondition : int {
    runningHot = 0,
    memoryTight = 1,
    batteryLow = 2,
    diskFull = 3,
    cpuBusy = 4,
    diskBusy = 5,
    batteryDraining = 6,
};

inline constexpr std::array allHealthConditions{
    HealthCondition::runningHot, HealthCondition::memoryTight, HealthCondition::batteryLow, HealthCondition::diskFull,
    HealthCondition::cpuBusy,    HealthCondition::diskBusy,    HealthCondition::batteryDraining,
};

constexpr std::optional<HealthCondition> healthConditionFromRaw(int64_t raw)
{
    if (raw < 0 || raw > 6) return std::nullopt;
    return static_cast<HealthCondition>(raw);
}

TileKind tile(HealthCondition condition);

// Absent when the condition is not present in the snapshot.
std::optional<StatusLevel> level(HealthCondition condition, const HealthSnapshot& snapshot);

// The app a sentence about the condition names, if any.
std::optional<HealthApp> focusApp(HealthCondition condition, const HealthSnapshot& snapshot);

}  // namespace zentrol

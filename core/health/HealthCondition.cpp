#include "core/health/HealthCondition.h"

#include <cmath>

namespace zentrol {
namespace {

constexpr uint64_t swapTightBytes = 4'294'967'296;  // 4 GiB
constexpr double diskBusyRate = 80.0 * 1048576;
constexpr double diskVeryBusyRate = 300.0 * 1048576;

bool onBattery(const PowerStatus& power) { return !power.isCharging && !power.isOnACPower; }

std::optional<StatusLevel> diskFullLevel(const VolumeInfo& volume)
{
    if (volume.totalBytes == 0) return std::nullopt;
    const double ratio = static_cast<double>(volume.availableBytes) / static_cast<double>(volume.totalBytes);
    if (volume.availableBytes < 5'000'000'000ULL || ratio < 0.05) return StatusLevel::critical;
    if (volume.availableBytes < 15'000'000'000ULL && ratio < 0.10) return StatusLevel::elevated;
    return std::nullopt;
}

}  // namespace

TileKind tile(HealthCondition condition)
{
    switch (condition) {
    case HealthCondition::runningHot: return TileKind::thermal;
    case HealthCondition::memoryTight: return TileKind::memory;
    case HealthCondition::batteryLow: return TileKind::battery;
    case HealthCondition::diskFull: return TileKind::disk;
    case HealthCondition::cpuBusy: return TileKind::cpu;
    case HealthCondition::diskBusy: return TileKind::disk;
    case HealthCondition::batteryDraining: return TileKind::battery;
    }
    return TileKind::cpu;
}

std::optional<StatusLevel> level(HealthCondition condition, const HealthSnapshot& s)
{
    switch (condition) {
    case HealthCondition::runningHot:
        if (s.thermal == ThermalLevel::fair) return StatusLevel::elevated;
        if (s.thermal == ThermalLevel::serious || s.thermal == ThermalLevel::critical) return StatusLevel::critical;
        return std::nullopt;
    case HealthCondition::memoryTight:
        if (s.pressure == MemoryPressure::warning) return StatusLevel::elevated;
        if (s.pressure == MemoryPressure::critical) return StatusLevel::critical;
        if (s.swapUsedBytes && *s.swapUsedBytes >= swapTightBytes && s.memoryUsed && *s.memoryUsed >= 0.9)
            return StatusLevel::elevated;
        return std::nullopt;
    case HealthCondition::batteryLow:
        if (s.power && onBattery(*s.power) && s.power->percent && *s.power->percent <= 10) return StatusLevel::critical;
        return std::nullopt;
    case HealthCondition::diskFull:
        return s.startupVolume ? diskFullLevel(*s.startupVolume) : std::nullopt;
    case HealthCondition::cpuBusy:
        if (s.cpu && *s.cpu >= 0.85) return StatusLevel::elevated;
        return std::nullopt;
    case HealthCondition::diskBusy: {
        const double d = s.diskRead.value_or(0) + s.diskWrite.value_or(0);
        if (d >= diskVeryBusyRate) return StatusLevel::critical;
        if (d >= diskBusyRate) return StatusLevel::elevated;
        return std::nullopt;
    }
    case HealthCondition::batteryDraining: {
        // A power source never reports an infinite draw; one that does says nothing.
        if (!s.power || !onBattery(*s.power) || !s.power->watts || !std::isfinite(*s.power->watts)) return std::nullopt;
        const double watts = *s.power->watts;
        if (watts >= 35) return StatusLevel::critical;
        if (watts >= 20) return StatusLevel::elevated;
        return std::nullopt;
    }
    }
    return std::nullopt;
}

std::optional<HealthApp> focusApp(HealthCondition condition, const HealthSnapshot& s)
{
    switch (condition) {
    case HealthCondition::runningHot:
    case HealthCondition::cpuBusy: return s.topCPU;
    case HealthCondition::memoryTight: return s.topMemory;
    case HealthCondition::diskBusy: return s.topDisk;
    case HealthCondition::batteryDraining: return s.topEnergy ? s.topEnergy : s.topCPU;
    case HealthCondition::batteryLow:
    case HealthCondition::diskFull: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace zentrol

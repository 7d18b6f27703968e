#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/alerts/AlertFiring.h"
#include "core/alerts/AlertRuleSet.h"
#include "core/alerts/AlertStreaks.h"
#include "core/system/MemoryPressure.h"
#include "core/system/ThermalLevel.h"

namespace zentrol {

// The machine-wide readings of one tick.
struct SystemAlertInput {
    ThermalLevel thermal = ThermalLevel::nominal;
    MemoryPressure pressure = MemoryPressure::normal;
    std::optional<double> networkRate;         // received plus sent, bytes per second
    std::optional<uint64_t> startupFreeBytes;
    std::string startupName;                   // the low-disk firing's name
    std::optional<double> hottestCPU;          // degrees Celsius
    std::optional<std::string> topCPUApp;
    std::optional<std::string> topMemoryApp;

    // The reading of a system kind when it breaches the threshold, else nothing.
    std::optional<double> breach(AlertKind kind, double threshold) const;

    friend bool operator==(const SystemAlertInput&, const SystemAlertInput&) = default;
};

// Thermal state, memory pressure, network bursts, low startup-disk space and
// CPU temperature, each held past its threshold for its duration.
struct SystemAlertEngine {
    static constexpr std::string_view appName = AlertFiring::systemAppName;

    AlertStreaks<AlertKind> alerts;
    std::optional<Date> lastDate;

    // Also forgets the last firings, so cooldowns start from nothing.
    void reset() { *this = {}; }
    // Firings in the order thermal, memoryPressure, networkBurst, lowDisk, temperature.
    std::vector<AlertFiring> step(const SystemAlertInput& input, const AlertRuleSet& rules, Date now);
};

}  // namespace zentrol

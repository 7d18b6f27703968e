#pragma once

#include <cstdint>
#include <optional>
#include <set>

#include "core/alerts/AlertRuleSet.h"
#include "core/common/Date.h"
#include "core/status/MenuBarMetric.h"

namespace zentrol {

// The whole-machine readings a sampling pass takes beyond CPU and memory.
struct HostReadings {
    int64_t rawValue = 0;

    static constexpr int64_t networkBit = 1, diskBit = 2, gpuBit = 4, powerBit = 8;
    static constexpr HostReadings network() { return {networkBit}; }
    static constexpr HostReadings disk() { return {diskBit}; }
    static constexpr HostReadings gpu() { return {gpuBit}; }
    static constexpr HostReadings power() { return {powerBit}; }
    static constexpr HostReadings all() { return {15}; }
    static constexpr HostReadings none() { return {0}; }

    constexpr bool contains(HostReadings other) const { return (rawValue & other.rawValue) == other.rawValue; }
    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr HostReadings unionWith(HostReadings other) const { return {rawValue | other.rawValue}; }
    constexpr HostReadings intersection(HostReadings other) const { return {rawValue & other.rawValue}; }
    constexpr void insert(HostReadings other) { rawValue |= other.rawValue; }
    constexpr void remove(HostReadings other) { rawValue &= ~other.rawValue; }

    // What a background tick must read for the menu bar, dashboard, history,
    // alerts and widgets; in the foreground the monitor takes `all`.
    static HostReadings needed(const std::set<MenuBarMetric>& menuBarMetrics, bool dashboard, bool recording, bool alerts,
                               bool widgets);

    friend constexpr bool operator==(HostReadings, HostReadings) = default;
};

// How often the background per-process sample is due, and how loose a sleep may be.
struct SamplingSchedule {
    static constexpr double minimumProcessPeriod = 5;
    static constexpr double maximumProcessPeriod = 60;

    // The shortest duration among the enabled rules that watch single
    // processes (CPU, disk writes, per-app limits), clamped to 5…60 s.
    static double processPeriod(const AlertRuleSet& rules);
    // Due when nothing was sampled yet, when the period less 0.5 s has passed,
    // or when the wall clock was set back behind the last sample.
    static bool isProcessSampleDue(const std::optional<Date>& lastFullSample, Date now, double period);
    static double sleepTolerance(double period, bool foreground);
};

}  // namespace zentrol

#pragma once

#include <cstdint>
#include <vector>

#include "core/status/MenuBarReading.h"

namespace zentrol {

class ProcessMonitor;

// The menu bar's view of the live monitor: its current readings and the
// chart series of the user's chart length, copied into plain values.
struct MenuBarMonitorReadings {
    static MenuBarSources sources(const ProcessMonitor& monitor);
    static MenuBarReading reading(MenuBarMetric metric, const ProcessMonitor& monitor);
    // cpu, memory, disk, network, gpu, thermal, battery.
    static std::vector<StatusLevel> levels(const ProcessMonitor& monitor);
    // How many points a chart of the user's chart length holds.
    static int64_t chartCapacity(const ProcessMonitor& monitor);
    // The palette the user picked for status colours.
    static MenuBarPalette palette(const ProcessMonitor& monitor);
};

}  // namespace zentrol

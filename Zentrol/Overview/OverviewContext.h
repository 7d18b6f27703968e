#pragma once

#include <functional>
#include <memory>

#include "Zentrol/Overview/TileReading.h"

namespace zentrol {

class FanController;
struct HardwareServices;
class HelperManager;
class OptimizeService;
class ProcessMonitor;
class SettingsStore;
class TimelineModel;
class ZentrolNavigation;

// The models the Overview's views read, and where the recorded history's
// state comes from. Shared by the section and everything inside it.
struct OverviewContext {
    ProcessMonitor& monitor;
    ZentrolNavigation& navigation;
    TimelineModel& timeline;
    SettingsStore& settings;
    // The recorded history as the views should show it; by default the
    // timeline model's own state (replay date and zoom, nothing recorded).
    std::function<TimelineState()> history;
    // What the hardware panels of the tile details read besides the
    // monitor; a missing one leaves its panel (or the fan control) out.
    HardwareServices* hardware = nullptr;  // drive health, Bluetooth batteries
    FanController* fans = nullptr;
    HelperManager* helper = nullptr;
    // The one Optimize model: pauses and their automatic resume go through it.
    OptimizeService* optimize = nullptr;

    TimelineState state() const;
};

}  // namespace zentrol

#include <string>

#include <QIcon>

#include "core/health/HealthDiagnosis.h"
#include "core/process/ProcessRow.h"

namespace zentrol {

// One row per app that runs several processes (its combined row) and the
// row of every other process: what the Overview ranks.
std::vector<ProcessRow> groupedRows(const ProcessMonitor& monitor);

// The icon beside a row: its app's, with the running application of its
// pid when there is one.
QIcon appIcon(const ProcessMonitor& monitor, const ProcessRow& row);

// The diagnosis to show and its sentence: the replayed moment's while one is
// replayed ("Nothing was recorded at this moment." without a sample), else
// the live one.
HealthDiagnosis healthLine(const ProcessMonitor& monitor, const TimelineState& state);

}  // namespace zentrol

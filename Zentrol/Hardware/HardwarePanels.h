#pragma once

#include <vector>

#include "core/common/StatusLevel.h"

class QWidget;

namespace zentrol {

class FanController;
struct HardwareServices;
class HelperManager;
class ProcessMonitor;
class SettingsStore;
class ZentrolNavigation;

// Where the hardware panels read from; the stores that are missing leave
// their panels out.
struct HardwarePanelSources {
    ProcessMonitor& monitor;
    SettingsStore& settings;
    ZentrolNavigation* navigation = nullptr;
    HardwareServices* services = nullptr;  // drive health, Bluetooth batteries
    FanController* fans = nullptr;         // with `helper`: the fan control under the sensors
    HelperManager* helper = nullptr;
};

// The hardware panels a tile's detail shows while live, in order: the core
// bars (CPU), swap (memory), volumes then drive health (disk), the sensors
// with the fan control (thermal), and the charge cards (while there is a
// power reading), the Bluetooth devices and what keeps the machine awake
// (battery). Each draws its own card.
std::vector<QWidget*> makeHardwarePanels(TileKind kind, const HardwarePanelSources& sources, QWidget* parent);

}  // namespace zentrol

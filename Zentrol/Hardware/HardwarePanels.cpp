#include "Zentrol/Hardware/HardwarePanels.h"

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Hardware/BatteryChargeCards.h"
#include "Zentrol/Hardware/BluetoothDevicesPanel.h"
#include "Zentrol/Hardware/CoreBarsPanel.h"
#include "Zentrol/Hardware/DriveHealthPanel.h"
#include "Zentrol/Hardware/HardwareServices.h"
#include "Zentrol/Live/HardwareStore.h"
#include "Zentrol/Hardware/KeepingAwakeViews.h"
#include "Zentrol/Hardware/MemoryPressureViews.h"
#include "Zentrol/Hardware/PowerAssertionStore.h"
#include "Zentrol/Hardware/SensorsPanel.h"
#include "Zentrol/Hardware/VolumesPanel.h"

namespace zentrol {

std::vector<QWidget*> makeHardwarePanels(TileKind kind, const HardwarePanelSources& sources, QWidget* parent)
{
    HardwareStore& store = sources.monitor.hardware();
    DriveHealthStore* drives = sources.services ? sources.services->drives.get() : nullptr;
    std::vector<QWidget*> panels;
    switch (kind) {
    case TileKind::cpu: panels.push_back(new CoreBarsPanel(store, 64, parent)); break;
    case TileKind::memory: panels.push_back(new SwapPanel(store, parent)); break;
    case TileKind::disk:
        panels.push_back(new VolumesPanel(store, drives, {}, parent));
        if (drives) panels.push_back(new DriveHealthPanel(store, *drives, parent));
        break;
    case TileKind::thermal: {
        auto* sensors = new SensorsPanel(store, false, parent);
        if (sources.fans && sources.helper) sensors->setFanControl(*sources.fans, *sources.helper);
        panels.push_back(sensors);
        break;
    }
    case TileKind::battery:
        if (sources.monitor.power()) panels.push_back(new BatteryChargeCards(store, parent));
        if (sources.services && sources.services->bluetooth)
            panels.push_back(new BluetoothDevicesPanel(*sources.services->bluetooth, sources.settings, false,
                                                       sources.services->askForNotices, parent));
        panels.push_back(new KeepingAwakePanel(PowerAssertionStore::shared(), &sources.monitor, sources.navigation, parent));
        break;
    case TileKind::network:
    case TileKind::gpu: break;
    }
    return panels;
}

}  // namespace zentrol

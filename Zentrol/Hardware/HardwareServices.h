#pragma once

#include <functional>
#include <memory>

namespace zentrol {

class BluetoothBatteryStore;
class DriveHealthStore;
class ProcessMonitor;
class SettingsStore;

// The hardware models that read on their own schedule for the whole run:
// drive health (every six hours, the first read two minutes after launch)
// and the Bluetooth batteries (and their low-battery notices). Their
// notices go to the desktop only while notices are allowed.
struct HardwareServices {
    std::unique_ptr<DriveHealthStore> drives;
    std::unique_ptr<BluetoothBatteryStore> bluetooth;

    // This machine's stores, started.
    static std::unique_ptr<HardwareServices> start(ProcessMonitor& monitor, SettingsStore& settings,
                                                   std::function<bool()> noticesAllowed);
    ~HardwareServices();
};

}  // namespace zentrol

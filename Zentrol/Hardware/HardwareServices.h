#pragma once

#include <functional>
#include <memory>

namespace zentrol {

class BluetoothBatteryStore;
class DriveHealthStore;
class SettingsStore;

// The hardware models that read on their own schedule for the whole run:
// drive health (of the local volumes every six hours, the first read two
// minutes after launch)
// and the Bluetooth batteries (and their low-battery notices). Their
// notices go to the desktop only while notices are allowed.
struct HardwareServices {
    std::unique_ptr<DriveHealthStore> drives;
    std::unique_ptr<BluetoothBatteryStore> bluetooth;
    // Asks the user's permission for notices (the Bluetooth switch does).
    std::function<void()> askForNotices;

    // This machine's stores, started.
    static std::unique_ptr<HardwareServices> start(SettingsStore& settings, std::function<bool()> noticesAllowed,
                                                   std::function<void()> askForNotices);
    ~HardwareServices();
};

}  // namespace zentrol

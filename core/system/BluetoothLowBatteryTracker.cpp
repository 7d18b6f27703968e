#include "core/system/BluetoothLowBatteryTracker.h"

namespace zentrol {

std::vector<BluetoothBatteryDevice> BluetoothLowBatteryTracker::update(const std::vector<BluetoothBatteryDevice>& devices)
{
    std::vector<BluetoothBatteryDevice> becameLow;
    for (const BluetoothBatteryDevice& device : devices) {
        const int64_t lowest = device.lowestPercent();
        if (lowest < lowThreshold) {
            if (notified.insert(device.id).second) becameLow.push_back(device);
        } else if (lowest >= rearmThreshold) {
            notified.erase(device.id);
        }
    }
    return becameLow;
}

}  // namespace zentrol

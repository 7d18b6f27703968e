#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/common/PlistValue.h"
#include "platform/linux/LinuxPowerSupply.h"

namespace zentrol {

// The Linux sources of Bluetooth device batteries rendered in the two shapes
// the battery parser reads, so one set of rules serves both systems.
struct LinuxBluetoothBatteries {
    // /sys/class/power_supply entries with scope "Device" (the kernel's HID
    // batteries) as the registry properties of HID services: "Product",
    // "BatteryPercent" and, when the supply's name holds one, "DeviceAddress".
    static std::vector<PlistValue::Dictionary> registryProperties(const std::vector<LinuxPowerSupply::Supply>& supplies);

    // BlueZ's managed objects: object path → interface → properties.
    using ManagedObjects = std::map<std::string, std::map<std::string, PlistValue::Dictionary>>;

    // The org.bluez.Device1 objects, with their org.bluez.Battery1
    // percentage, as the JSON that `system_profiler -json SPBluetoothDataType`
    // prints: connected devices under "device_connected", paired ones that
    // are not connected under "device_not_connected".
    static std::string systemProfilerJSON(const ManagedObjects& objects);
};

}  // namespace zentrol

#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/SettingsKeys.h"
#include "core/system/BluetoothBatteryDevice.h"

namespace zentrol {

// Announces each device once when its battery runs low, and again only after
// it has been back at 20 % or more. Kept in memory only.
struct BluetoothLowBatteryTracker {
    static constexpr std::string_view defaultsKey = SettingsKeys::bluetoothLowBatteryAlert;  // absent reads as off
    static constexpr int64_t lowThreshold = 15;
    static constexpr int64_t rearmThreshold = 20;

    std::set<std::string> notified;

    // The devices that became low since they were last announced, in list order.
    std::vector<BluetoothBatteryDevice> update(const std::vector<BluetoothBatteryDevice>& devices);

    friend bool operator==(const BluetoothLowBatteryTracker&, const BluetoothLowBatteryTracker&) = default;
};

}  // namespace zentrol

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/common/PlistValue.h"
#include "core/system/BluetoothBatteryDevice.h"

namespace zentrol {

// Bluetooth device batteries from the two routes that report them: the HID
// services' registry properties and system_profiler's Bluetooth report.
struct BluetoothBatteryParser {
    // A percentage 0…100 from a number (rounded, halves away from zero) or a
    // text such as "85%"; anything else, or out of range, gives nothing.
    static std::optional<int64_t> percent(const PlistValue* value);
    static std::optional<int64_t> percent(const nlohmann::ordered_json* value);

    // "aa:bb:cc:dd:ee:ff" from any spelling with exactly twelve hex digits.
    static std::optional<std::string> normalizedAddress(std::optional<std::string_view> address);

    // From "Product", "BatteryPercent" and "DeviceAddress"; nothing without a
    // name or a usable percentage.
    static std::optional<BluetoothBatteryDevice> device(const PlistValue::Dictionary& registry);

    // The connected devices of `system_profiler -json SPBluetoothDataType`;
    // empty when the output is not that report.
    static std::vector<BluetoothBatteryDevice> parse(std::string_view bytes);

    // One entry per device, the one with more batteries winning, sorted by
    // kind and then by name.
    static std::vector<BluetoothBatteryDevice> merge(const std::vector<BluetoothBatteryDevice>& registry,
                                                     const std::vector<BluetoothBatteryDevice>& profiler);
};

}  // namespace zentrol

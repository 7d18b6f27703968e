#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/EnumRaw.h"

namespace zentrol {

// What a Bluetooth device is; the order is also the order devices are listed in.
enum class BluetoothDeviceKind { keyboard, mouse, trackpad, headphones, other };

constexpr std::string_view rawValue(BluetoothDeviceKind kind)
{
    switch (kind) {
    case BluetoothDeviceKind::keyboard: return "keyboard";
    case BluetoothDeviceKind::mouse: return "mouse";
    case BluetoothDeviceKind::trackpad: return "trackpad";
    case BluetoothDeviceKind::headphones: return "headphones";
    case BluetoothDeviceKind::other: return "other";
    }
    return "other";
}

template <>
struct EnumCases<BluetoothDeviceKind> {
    static constexpr std::array all{BluetoothDeviceKind::keyboard, BluetoothDeviceKind::mouse,
                                    BluetoothDeviceKind::trackpad, BluetoothDeviceKind::headphones,
                                    BluetoothDeviceKind::other};
};

// The row icon's symbol name.
constexpr std::string_view symbolName(BluetoothDeviceKind kind)
{
    switch (kind) {
    case BluetoothDeviceKind::keyboard: return "keyboard";
    case BluetoothDeviceKind::mouse: return "magicmouse";
    case BluetoothDeviceKind::trackpad: return "rectangle.and.hand.point.up.left";
    case BluetoothDeviceKind::headphones: return "airpodspro";
    case BluetoothDeviceKind::other: return "dot.radiowaves.left.and.right";
    }
    return "dot.radiowaves.left.and.right";
}

// From keywords in the name and the minor type, in that priority.
BluetoothDeviceKind classifyBluetoothDevice(std::string_view name, std::optional<std::string_view> minorType);

// One battery of a device: the main one has no label; "L", "R" and "Case"
// for earbuds.
struct BluetoothBatteryComponent {
    std::optional<std::string> label;
    int64_t percent = 0;  // 0…100

    friend bool operator==(const BluetoothBatteryComponent&, const BluetoothBatteryComponent&) = default;
};

struct BluetoothBatteryDevice {
    static constexpr std::string_view nameIDPrefix = "name:";

    // The normalized address ("aa:bb:cc:dd:ee:ff"), or "name:" + the name
    // when no usable address is known.
    std::string id;
    std::string name;
    BluetoothDeviceKind kind = BluetoothDeviceKind::other;
    std::vector<BluetoothBatteryComponent> components;

    bool hasNameID() const { return std::string_view(id).substr(0, nameIDPrefix.size()) == nameIDPrefix; }
    // 0 without components.
    int64_t lowestPercent() const;
    // "85%", "L 80% · R 75%"
    std::string summaryText() const;
    // "Keyboard, battery 85 percent", "Buds, l 80 percent, r 75 percent"
    std::string accessibilityText() const;

    friend bool operator==(const BluetoothBatteryDevice&, const BluetoothBatteryDevice&) = default;
};

}  // namespace zentrol

#include "core/system/BluetoothBatteryDevice.h"

#include <algorithm>

#include "core/common/Collation.h"
#include "core/common/UnicodeText.h"

namespace zentrol {

BluetoothDeviceKind classifyBluetoothDevice(std::string_view name, std::optional<std::string_view> minorType)
{
    std::string text(name);
    text += ' ';
    if (minorType) text += *minorType;
    text = UnicodeText::lowercased(text);
    const auto contains = [&](std::string_view word) { return text.find(word) != std::string::npos; };
    if (contains("keyboard")) return BluetoothDeviceKind::keyboard;
    if (contains("trackpad")) return BluetoothDeviceKind::trackpad;
    if (contains("mouse")) return BluetoothDeviceKind::mouse;
    for (std::string_view word : {"airpods", "beats", "headphone", "headset", "earbud", "buds"})
        if (contains(word)) return BluetoothDeviceKind::headphones;
    return BluetoothDeviceKind::other;
}

int64_t BluetoothBatteryDevice::lowestPercent() const
{
    if (components.empty()) return 0;
    return std::min_element(components.begin(), components.end(), [](const auto& a, const auto& b) {
               return a.percent < b.percent;
           })->percent;
}

std::string BluetoothBatteryDevice::summaryText() const
{
    if (components.size() == 1 && !components.front().label) return std::to_string(components.front().percent) + "%";
    std::string out;
    for (const BluetoothBatteryComponent& c : components) {
        if (!out.empty()) out += " · ";
        if (c.label) out += *c.label + " ";
        out += std::to_string(c.percent) + "%";
    }
    return out;
}

std::string BluetoothBatteryDevice::accessibilityText() const
{
    if (components.size() == 1 && !components.front().label)
        return name + ", battery " + std::to_string(components.front().percent) + " percent";
    std::string out = name;
    for (const BluetoothBatteryComponent& c : components)
        out += ", " + (c.label ? UnicodeText::lowercased(*c.label) : std::string("battery")) + " " +
               std::to_string(c.percent) + " percent";
    return out;
}

}  // namespace zentrol

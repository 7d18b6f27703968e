#include "platform/linux/LinuxBluetoothBatteries.h"

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/system/SensorValue.h"

namespace zentrol {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* deviceInterface = "org.bluez.Device1";
constexpr const char* batteryInterface = "org.bluez.Battery1";

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The first "xx:xx:xx:xx:xx:xx" inside a supply name such as
// "hid-aa:bb:cc:dd:ee:ff-battery" or "ps-controller-battery-aa:bb:…".
std::optional<std::string> addressIn(std::string_view name)
{
    constexpr size_t length = 17;
    for (size_t i = 0; i + length <= name.size(); ++i) {
        bool match = true;
        for (size_t k = 0; k < length && match; ++k)
            match = (k % 3 == 2) ? name[i + k] == ':' : isHexDigit(name[i + k]);
        if (match) return std::string(name.substr(i, length));
    }
    return std::nullopt;
}

std::optional<std::string> stringMember(const PlistValue::Dictionary& d, const char* key)
{
    const std::string* s = SensorValue::string(d, key);
    if (!s || s->empty()) return std::nullopt;
    return *s;
}

// BlueZ's icon names as the minor types system_profiler prints.
std::optional<std::string> minorType(const std::string& icon)
{
    if (icon == "input-keyboard") return "Keyboard";
    if (icon == "input-mouse") return "Mouse";
    if (icon == "input-tablet") return "Tablet";
    if (icon == "input-gaming") return "Gamepad";
    if (icon == "audio-headphones") return "Headphones";
    if (icon == "audio-headset") return "Headset";
    return std::nullopt;
}

}  // namespace

std::vector<PlistValue::Dictionary> LinuxBluetoothBatteries::registryProperties(
    const std::vector<LinuxPowerSupply::Supply>& supplies)
{
    std::vector<PlistValue::Dictionary> out;
    for (const LinuxPowerSupply::Supply& s : supplies) {
        if (s.text("type") != "Battery" || s.text("scope") != "Device") continue;
        if (s.number("present") == 0) continue;
        PlistValue::Dictionary properties;
        if (auto model = s.text("model_name")) properties["Product"] = PlistValue::string(*model);
        if (auto capacity = s.number("capacity")) properties["BatteryPercent"] = PlistValue::integer(*capacity);
        if (auto address = addressIn(s.name)) properties["DeviceAddress"] = PlistValue::string(*address);
        out.push_back(std::move(properties));
    }
    return out;
}

std::string LinuxBluetoothBatteries::systemProfilerJSON(const ManagedObjects& objects)
{
    Json connected = Json::array();
    Json notConnected = Json::array();
    for (const auto& [path, interfaces] : objects) {
        const auto device = interfaces.find(deviceInterface);
        if (device == interfaces.end()) continue;
        const PlistValue::Dictionary& props = device->second;
        const auto address = stringMember(props, "Address");
        std::optional<std::string> name = stringMember(props, "Alias");
        if (!name) name = stringMember(props, "Name");
        if (!name) name = address;
        if (!name) continue;

        Json entry = Json::object();
        if (address) entry["device_address"] = *address;
        if (auto icon = stringMember(props, "Icon"))
            if (auto minor = minorType(*icon)) entry["device_minorType"] = *minor;
        if (const auto battery = interfaces.find(batteryInterface); battery != interfaces.end()) {
            if (auto percent = propertyInt(battery->second, "Percentage"))
                entry["device_batteryLevelMain"] = std::to_string(*percent) + "%";
        }

        if (propertyBool(props, "Connected") == true)
            connected.push_back(Json{{*name, std::move(entry)}});
        else if (propertyBool(props, "Paired") == true)
            notConnected.push_back(Json{{*name, std::move(entry)}});
    }

    Json controller = Json::object();
    if (!connected.empty()) controller["device_connected"] = std::move(connected);
    if (!notConnected.empty()) controller["device_not_connected"] = std::move(notConnected);
    Json root{{"SPBluetoothDataType", Json::array({std::move(controller)})}};
    // Names come from the devices themselves: replace bytes that are not UTF-8.
    return root.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace zentrol

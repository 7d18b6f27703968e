#include "core/system/BluetoothBatteryParser.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/common/Collation.h"
#include "core/common/UnicodeText.h"
#include "core/common/Numeric.h"
#include "core/common/AsciiText.h"

namespace zentrol {
namespace {

using Json = nlohmann::ordered_json;

std::optional<int64_t> inRange(std::optional<int64_t> v)
{
    if (!v || *v < 0 || *v > 100) return std::nullopt;
    return v;
}

std::optional<int64_t> fromDouble(double v)
{
    if (!std::isfinite(v)) return std::nullopt;
    return Numeric::exactInt64(Numeric::nearest(v));
}

// "85%", " 85 % ", "+7"; no decimals, no letters.
std::optional<int64_t> fromText(std::string_view text)
{
    std::string s;
    for (char c : text)
        if (c != '%') s += c;
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && isBlank(s.back())) s.pop_back();
    size_t i = 0;
    while (i < s.size() && isBlank(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i == s.size()) return std::nullopt;
    int64_t value = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        const int digit = s[i] - '0';
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

std::string trimmed(std::string_view s) { return std::string(AsciiText::trimmed(s, " \t\n\r\v\f")); }

bool isArrayOfObjects(const Json& j)
{
    return j.is_array() && std::all_of(j.begin(), j.end(), [](const Json& e) { return e.is_object(); });
}

std::optional<BluetoothBatteryDevice> profilerDevice(const std::string& name, const Json& properties)
{
    static const std::pair<const char*, const char*> batteryKeys[] = {
        {"device_batteryLevelMain", nullptr},
        {"device_batteryLevelLeft", "L"},
        {"device_batteryLevelRight", "R"},
        {"device_batteryLevelCase", "Case"},
    };
    BluetoothBatteryDevice device;
    for (const auto& [key, label] : batteryKeys) {
        const auto it = properties.find(key);
        const auto percent = BluetoothBatteryParser::percent(it == properties.end() ? nullptr : &*it);
        if (!percent) continue;
        device.components.push_back({label ? std::optional<std::string>(label) : std::nullopt, *percent});
    }
    if (device.components.empty()) return std::nullopt;

    std::optional<std::string> address;
    if (const auto it = properties.find("device_address"); it != properties.end() && it->is_string())
        address = BluetoothBatteryParser::normalizedAddress(it->get_ref<const std::string&>());
    device.id = address ? *address : std::string(BluetoothBatteryDevice::nameIDPrefix) + name;
    device.name = name;
    std::optional<std::string_view> minorType;
    if (const auto it = properties.find("device_minorType"); it != properties.end() && it->is_string())
        minorType = it->get_ref<const std::string&>();
    device.kind = classifyBluetoothDevice(name, minorType);
    return device;
}

// The same device seen twice: the same address, or the same name where one
// side knows no address. Two devices with different addresses stay apart
// even when their names match, so neither hides the other's battery.
bool isSameDevice(const BluetoothBatteryDevice& a, const std::string& aName, const BluetoothBatteryDevice& b,
                  const std::string& bName)
{
    if (a.id == b.id) return true;
    return (a.hasNameID() || b.hasNameID()) && aName == bName;
}

}  // namespace

std::optional<int64_t> BluetoothBatteryParser::percent(const PlistValue* value)
{
    if (!value) return std::nullopt;
    if (auto i = value->asInteger()) return inRange(i);
    if (auto r = value->asReal()) return inRange(fromDouble(*r));
    if (const std::string* s = value->asString()) return inRange(fromText(*s));
    return std::nullopt;
}

std::optional<int64_t> BluetoothBatteryParser::percent(const nlohmann::ordered_json* value)
{
    if (!value) return std::nullopt;
    if (value->is_number_unsigned()) {
        const uint64_t u = value->get<uint64_t>();
        return u <= 100 ? std::optional<int64_t>(static_cast<int64_t>(u)) : std::nullopt;
    }
    if (value->is_number_integer()) return inRange(value->get<int64_t>());
    if (value->is_number_float()) return inRange(fromDouble(value->get<double>()));
    if (value->is_string()) return inRange(fromText(value->get_ref<const std::string&>()));
    return std::nullopt;
}

std::optional<std::string> BluetoothBatteryParser::normalizedAddress(std::optional<std::string_view> address)
{
    if (!address) return std::nullopt;
    std::string hex;
    for (char c : *address) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) hex += c;
    }
    if (hex.size() != 12) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < 12; i += 2) {
        if (i) out += ':';
        out.append(hex, i, 2);
    }
    return out;
}

std::optional<BluetoothBatteryDevice> BluetoothBatteryParser::device(const PlistValue::Dictionary& registry)
{
    const auto member = [&](const char* key) -> const PlistValue* {
        const auto it = registry.find(key);
        return it == registry.end() ? nullptr : &it->second;
    };
    const auto percent = BluetoothBatteryParser::percent(member("BatteryPercent"));
    if (!percent) return std::nullopt;
    const PlistValue* product = member("Product");
    const std::string* rawName = product ? product->asString() : nullptr;
    if (!rawName) return std::nullopt;
    std::string name = trimmed(*rawName);
    if (name.empty()) return std::nullopt;

    const PlistValue* addressValue = member("DeviceAddress");
    const std::string* addressText = addressValue ? addressValue->asString() : nullptr;
    const auto address = addressText ? normalizedAddress(*addressText) : std::nullopt;

    BluetoothBatteryDevice device;
    device.id = address ? *address : std::string(BluetoothBatteryDevice::nameIDPrefix) + name;
    device.kind = classifyBluetoothDevice(name, std::nullopt);
    device.name = std::move(name);
    device.components = {{std::nullopt, *percent}};
    return device;
}

std::vector<BluetoothBatteryDevice> BluetoothBatteryParser::parse(std::string_view bytes)
{
    std::vector<BluetoothBatteryDevice> out;
    const Json root = Json::parse(bytes, nullptr, false);
    if (root.is_discarded() || !root.is_object()) return out;
    const auto report = root.find("SPBluetoothDataType");
    if (report == root.end() || !isArrayOfObjects(*report)) return out;
    for (const Json& controller : *report) {
        const auto connected = controller.find("device_connected");
        if (connected == controller.end() || !isArrayOfObjects(*connected)) continue;
        for (const Json& entry : *connected) {
            for (const auto& [name, properties] : entry.items()) {
                if (!properties.is_object()) continue;
                if (auto device = profilerDevice(name, properties)) out.push_back(std::move(*device));
            }
        }
    }
    return out;
}

std::vector<BluetoothBatteryDevice> BluetoothBatteryParser::merge(const std::vector<BluetoothBatteryDevice>& registry,
                                                                  const std::vector<BluetoothBatteryDevice>& profiler)
{
    std::vector<BluetoothBatteryDevice> result;
    std::vector<std::string> resultNames;  // lower-cased, alongside `result`
    const auto offer = [&](const BluetoothBatteryDevice& candidate) {
        const std::string name = UnicodeText::lowercased(candidate.name);
        for (size_t i = 0; i < result.size(); ++i) {
            if (!isSameDevice(result[i], resultNames[i], candidate, name)) continue;
            if (result[i].components.size() < candidate.components.size()) {
                result[i] = candidate;
                resultNames[i] = name;
            }
            return;
        }
        result.push_back(candidate);
        resultNames.push_back(name);
    };
    for (const auto& d : registry) offer(d);
    for (const auto& d : profiler) offer(d);

    std::stable_sort(result.begin(), result.end(), [](const BluetoothBatteryDevice& a, const BluetoothBatteryDevice& b) {
        if (a.kind != b.kind) return static_cast<int>(a.kind) < static_cast<int>(b.kind);
        return Collation::localizedStandardCompare(a.name, b.name) < 0;
    });
    return result;
}

}  // namespace zentrol

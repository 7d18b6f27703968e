#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "core/system/BluetoothBatteryParser.h"
#include "core/system/BluetoothLowBatteryTracker.h"
#include "platform/linux/LinuxBluetoothBatteries.h"
#include "tests/support/TestSupport.h"
#include "platform/linux/PowerSupplyReader.h"

namespace zentrol {
namespace {

using Dict = PlistValue::Dictionary;
using Json = nlohmann::ordered_json;
using Kind = BluetoothDeviceKind;

BluetoothBatteryComponent main(int64_t percent) { return {std::nullopt, percent}; }
BluetoothBatteryComponent part(const char* label, int64_t percent) { return {label, percent}; }

BluetoothBatteryDevice device(std::string id, std::string name, Kind kind, std::vector<BluetoothBatteryComponent> parts)
{
    return {std::move(id), std::move(name), kind, std::move(parts)};
}

std::vector<std::string> bluetoothBatteryNames(const std::vector<BluetoothBatteryDevice>& devices)
{
    std::vector<std::string> out;
    for (const auto& d : devices) out.push_back(d.name);
    return out;
}

TEST(BluetoothBatteryParser, Percent)
{
    const std::pair<Json, std::optional<int64_t>> jsonCases[] = {
        {"85%", 85}, {" \t85 % ", 85}, {"85.5%", std::nullopt}, {85.5, 86}, {84.5, 85}, {100, 100}, {101, std::nullopt},
        {-5, std::nullopt}, {"+", std::nullopt}, {"+7", 7}, {"-0", 0}, {"", std::nullopt}, {"12a", std::nullopt},
        {"99999999999999999999", std::nullopt}, {true, std::nullopt}, {nullptr, std::nullopt}, {Json::array(), std::nullopt},
        {18446744073709551615ULL, std::nullopt}, {1e300, std::nullopt}, {85.0, 85},
    };
    for (const auto& [value, expected] : jsonCases) EXPECT_EQ(BluetoothBatteryParser::percent(&value), expected) << value;
    EXPECT_EQ(BluetoothBatteryParser::percent(static_cast<const Json*>(nullptr)), std::nullopt);

    const PlistValue plist[] = {PlistValue::integer(42), PlistValue::real(99.5), PlistValue::string("7 %"),
                                PlistValue::boolean(true), PlistValue::real(std::numeric_limits<double>::infinity())};
    EXPECT_EQ(BluetoothBatteryParser::percent(&plist[0]), 42);
    EXPECT_EQ(BluetoothBatteryParser::percent(&plist[1]), 100);
    EXPECT_EQ(BluetoothBatteryParser::percent(&plist[2]), 7);
    EXPECT_EQ(BluetoothBatteryParser::percent(&plist[3]), std::nullopt);
    EXPECT_EQ(BluetoothBatteryParser::percent(&plist[4]), std::nullopt);
}

TEST(BluetoothBatteryParser, AddressesAndKinds)
{
    EXPECT_EQ(BluetoothBatteryParser::normalizedAddress("04-4B-ED-AA-BB-CC"), "04:4b:ed:aa:bb:cc");
    EXPECT_EQ(BluetoothBatteryParser::normalizedAddress("044BEDAABBCC"), "04:4b:ed:aa:bb:cc");
    EXPECT_EQ(BluetoothBatteryParser::normalizedAddress("04:4B:ED:AA:BB:C"), std::nullopt);
    EXPECT_EQ(BluetoothBatteryParser::normalizedAddress("04:4B:ED:AA:BB:CC:D"), std::nullopt);
    EXPECT_EQ(BluetoothBatteryParser::normalizedAddress(std::nullopt), std::nullopt);

    const std::tuple<const char*, std::optional<std::string_view>, Kind> kinds[] = {
        {"Mouse Keyboard Combo", std::nullopt, Kind::keyboard}, {"Trackpad Mouse", std::nullopt, Kind::trackpad},
        {"Logi K", "Keyboard", Kind::keyboard},                  {"Galaxy Buds", std::nullopt, Kind::headphones},
        {"Beats Flex", std::nullopt, Kind::headphones},          {"Thing", std::nullopt, Kind::other},
        {"MAGIC MOUSE", std::nullopt, Kind::mouse},
    };
    for (const auto& [name, minor, kind] : kinds) EXPECT_EQ(classifyBluetoothDevice(name, minor), kind) << name;
    EXPECT_EQ(fromRawValue<Kind>("trackpad"), Kind::trackpad);
    EXPECT_EQ(fromRawValue<Kind>("tablet"), std::nullopt);
    EXPECT_EQ(symbolName(Kind::mouse), "magicmouse");
}

TEST(BluetoothBatteryParser, RegistryDevice)
{
    const Dict full{{"Product", PlistValue::string("  Magic Keyboard\n")},
                    {"BatteryPercent", PlistValue::integer(64)},
                    {"DeviceAddress", PlistValue::string("04-4B-ED-AA-BB-CC")}};
    EXPECT_EQ(BluetoothBatteryParser::device(full),
              device("04:4b:ed:aa:bb:cc", "Magic Keyboard", Kind::keyboard, {main(64)}));

    Dict shortAddress = full;
    shortAddress["DeviceAddress"] = PlistValue::string("04-4B-ED-AA-BB");
    EXPECT_EQ(BluetoothBatteryParser::device(shortAddress)->id, "name:Magic Keyboard");

    for (const char* missing : {"Product", "BatteryPercent"}) {
        Dict d = full;
        d.erase(missing);
        EXPECT_EQ(BluetoothBatteryParser::device(d), std::nullopt) << missing;
    }
    Dict blank = full;
    blank["Product"] = PlistValue::string(" \t");
    EXPECT_EQ(BluetoothBatteryParser::device(blank), std::nullopt);
    Dict numeric = full;
    numeric["Product"] = PlistValue::integer(5);
    EXPECT_EQ(BluetoothBatteryParser::device(numeric), std::nullopt);
}

TEST(BluetoothBatteryParser, SystemProfilerReport)
{
    const auto devices = BluetoothBatteryParser::parse(
        test::readFile(test::fixturePath("system/bluetooth/system-profiler-earbuds-keyboard-and-speaker.json")));
    ASSERT_EQ(devices.size(), 3u) << "the speaker has no battery; devices not connected are not read";
    EXPECT_EQ(devices[0], device("ac:90:85:12:34:56", "Sam’s AirPods Pro", Kind::headphones,
                                 {part("L", 80), part("R", 75), part("Case", 48)}));
    EXPECT_EQ(devices[1], device("04:4b:ed:aa:bb:cc", "Magic Keyboard", Kind::keyboard, {main(14)}));
    EXPECT_EQ(devices[2], device("name:Case Only", "Case Only", Kind::other, {part("Case", 30)}));

    for (const char* bad : {"", "[]", "not json", R"({"SPBluetoothDataType": {}})",
                            R"({"SPBluetoothDataType": [{"device_connected": []}, 3]})"})
        EXPECT_TRUE(BluetoothBatteryParser::parse(bad).empty()) << bad;
    EXPECT_TRUE(BluetoothBatteryParser::parse(R"({"SPBluetoothDataType": [{"device_connected": {"a": 1}}]})").empty());
    // One element without connected devices contributes nothing; the others still count.
    const auto mixed = BluetoothBatteryParser::parse(
        R"({"SPBluetoothDataType": [{}, {"device_connected": [{"Pad": 5}, {"Trackpad": {"device_batteryLevelMain": 90}}]}]})");
    ASSERT_EQ(mixed.size(), 1u);
    EXPECT_EQ(mixed[0].kind, Kind::trackpad);
}

TEST(BluetoothBatteryParser, MergeKeepsTheRicherEntryInPlace)
{
    const auto registryBuds = device("ac:90:85:12:34:56", "buds", Kind::headphones, {main(70)});
    const auto otherBuds = device("11:22:33:44:55:66", "Buds", Kind::headphones, {main(40)});
    const auto profilerBuds = device("ac:90:85:12:34:56", "buds", Kind::headphones,
                                     {part("L", 80), part("R", 75), part("Case", 48)});
    // "buds" and "Buds" collate alike, so the merged order shows.
    const auto merged = BluetoothBatteryParser::merge({registryBuds, otherBuds}, {profilerBuds});
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0], profilerBuds) << "at the registry device's position";
    EXPECT_EQ(merged[0].summaryText(), "L 80% · R 75% · Case 48%");
    EXPECT_EQ(merged[1], otherBuds);

    const auto single = device("ac:90:85:12:34:56", "buds", Kind::headphones, {main(71)});
    EXPECT_EQ(BluetoothBatteryParser::merge({registryBuds}, {single}), (std::vector{registryBuds})) << "a tie keeps the first";
}

// Two devices with real addresses are two devices, even when their names
// differ only in case: merging them would hide one device's low battery.
TEST(BluetoothBatteryParser, MergeByNameOnlyForNameIDs)
{
    const auto desk = device("04:4b:ed:aa:bb:01", "Magic Keyboard", Kind::keyboard, {main(80)});
    const auto travel = device("04:4b:ed:aa:bb:02", "magic keyboard", Kind::keyboard, {main(5)});
    const auto both = BluetoothBatteryParser::merge({desk}, {travel});
    ASSERT_EQ(both.size(), 2u);
    BluetoothLowBatteryTracker tracker;
    EXPECT_EQ(bluetoothBatteryNames(tracker.update(both)), (std::vector<std::string>{"magic keyboard"}));

    const auto unnamed = device("name:MAGIC KEYBOARD", "MAGIC KEYBOARD", Kind::keyboard, {main(7)});
    EXPECT_EQ(BluetoothBatteryParser::merge({desk}, {unnamed}), (std::vector{desk})) << "a name: id matches by name";
    EXPECT_EQ(BluetoothBatteryParser::merge({unnamed}, {desk}), (std::vector{unnamed}));
    const auto richer = device("name:magic keyboard", "magic keyboard", Kind::keyboard, {main(7), part("Case", 9)});
    EXPECT_EQ(BluetoothBatteryParser::merge({desk}, {richer}), (std::vector{richer}));
}

TEST(BluetoothBatteryParser, SortsByKindThenName)
{
    const auto merged = BluetoothBatteryParser::merge(
        {device("name:Zed Keys", "Zed Keys", Kind::keyboard, {main(1)}),
         device("name:Mouse 10", "Mouse 10", Kind::mouse, {main(1)}),
         device("name:Mouse 2", "Mouse 2", Kind::mouse, {main(1)}),
         device("name:Alpha", "Alpha", Kind::other, {main(1)})},
        {device("name:Apple Keys", "apple Keys", Kind::keyboard, {main(1)})});
    EXPECT_EQ(bluetoothBatteryNames(merged), (std::vector<std::string>{"apple Keys", "Zed Keys", "Mouse 2", "Mouse 10", "Alpha"}));
}

TEST(BluetoothBatteryDevice, Texts)
{
    const auto buds = device("x", "N", Kind::headphones, {part("L", 80), part("R", 75)});
    EXPECT_EQ(buds.summaryText(), "L 80% · R 75%");
    EXPECT_EQ(buds.accessibilityText(), "N, l 80 percent, r 75 percent");
    EXPECT_EQ(buds.lowestPercent(), 75);
    const auto keyboard = device("y", "Keyboard", Kind::keyboard, {main(85)});
    EXPECT_EQ(keyboard.summaryText(), "85%");
    EXPECT_EQ(keyboard.accessibilityText(), "Keyboard, battery 85 percent");
    const auto mixed = device("z", "Pad", Kind::other, {main(10), part("Case", 20)});
    EXPECT_EQ(mixed.summaryText(), "10% · Case 20%");
    EXPECT_EQ(mixed.accessibilityText(), "Pad, battery 10 percent, case 20 percent");
    const auto empty = device("w", "Empty", Kind::other, {});
    EXPECT_EQ(empty.summaryText(), "");
    EXPECT_EQ(empty.accessibilityText(), "Empty");
    EXPECT_EQ(empty.lowestPercent(), 0);
}

TEST(BluetoothLowBatteryTracker, AnnouncesOncePerDip)
{
    BluetoothLowBatteryTracker tracker;
    const auto at = [](int64_t percent) { return std::vector{device("a", "Mouse", Kind::mouse, {main(percent)})}; };
    EXPECT_EQ(tracker.update(at(14)).size(), 1u);
    for (int64_t p : {14, 17, 12, 19}) EXPECT_TRUE(tracker.update(at(p)).empty()) << p;
    EXPECT_TRUE(tracker.update(at(20)).empty());
    EXPECT_EQ(tracker.update(at(10)).size(), 1u) << "rearmed at 20 %";
    EXPECT_TRUE(tracker.update({}).empty());
    EXPECT_TRUE(tracker.notified.count("a")) << "a vanished device stays announced";
    BluetoothLowBatteryTracker fresh;
    EXPECT_EQ(fresh.update({device("e", "Empty", Kind::other, {})}).size(), 1u) << "no components count as 0 %";
    EXPECT_EQ(BluetoothLowBatteryTracker::defaultsKey, "zentrol.bluetooth.lowBatteryAlert");
}

// Linux sources --------------------------------------------------------------

PlistValue plistFrom(const Json& j)
{
    if (j.is_boolean()) return PlistValue::boolean(j.get<bool>());
    if (j.is_number_integer()) return PlistValue::integer(j.get<int64_t>());
    if (j.is_number()) return PlistValue::real(j.get<double>());
    return PlistValue::string(j.get<std::string>());
}

LinuxBluetoothBatteries::ManagedObjects managedObjects(const std::string& path)
{
    LinuxBluetoothBatteries::ManagedObjects objects;
    const Json fixture = Json::parse(test::readFile(path));
    for (const auto& [objectPath, interfaces] : fixture.items())
        for (const auto& [interface, properties] : interfaces.items())
            for (const auto& [name, value] : properties.items()) objects[objectPath][interface][name] = plistFrom(value);
    return objects;
}

std::vector<BluetoothBatteryDevice> registryDevices(const std::vector<LinuxPowerSupply::Supply>& supplies)
{
    std::vector<BluetoothBatteryDevice> out;
    for (const Dict& properties : LinuxBluetoothBatteries::registryProperties(supplies))
        if (auto d = BluetoothBatteryParser::device(properties)) out.push_back(*d);
    return out;
}

TEST(LinuxBluetoothBatteries, PowerSupplyDeviceBatteries)
{
    const auto supplies = PowerSupplyReader::readFolder(test::fixturePath("system/bluetooth/power_supply-hid-batteries"));
    const auto properties = LinuxBluetoothBatteries::registryProperties(supplies);
    EXPECT_EQ(properties.size(), 3u) << "the system battery and the mains supply are not device batteries";
    EXPECT_EQ(registryDevices(supplies),
              (std::vector{device("04:4b:ed:aa:bb:cc", "Keyboard K380", Kind::keyboard, {main(9)}),
                           device("name:MX Master 3", "MX Master 3", Kind::other, {main(50)})}))
        << "the address comes from the supply's name; a level without a percentage gives no device";
    EXPECT_TRUE(LinuxBluetoothBatteries::registryProperties({{"hid-x-battery", {{"type", "Battery\n"},
                                                                                {"scope", "Device\n"},
                                                                                {"present", "0\n"}}}})
                    .empty());
}

TEST(LinuxBluetoothBatteries, BlueZAsSystemProfilerReport)
{
    const std::string report =
        LinuxBluetoothBatteries::systemProfilerJSON(managedObjects(test::fixturePath("system/bluetooth/bluez-managed-objects.json")));
    const Json parsed = Json::parse(report);
    const Json& controller = parsed["SPBluetoothDataType"][0];
    ASSERT_EQ(controller["device_connected"].size(), 3u);
    EXPECT_EQ(controller["device_connected"][2], (Json{{"Sam’s Headset",
                                                         {{"device_address", "AC:90:85:12:34:56"},
                                                          {"device_minorType", "Headset"},
                                                          {"device_batteryLevelMain", "70%"}}}}));
    EXPECT_EQ(controller["device_not_connected"][0].begin().key(), "MX Master 3");
    EXPECT_EQ(controller["device_not_connected"].size(), 1u) << "devices never paired are left out";

    EXPECT_EQ(BluetoothBatteryParser::parse(report),
              (std::vector{device("04:4b:ed:aa:bb:cc", "Keyboard K380", Kind::keyboard, {main(9)}),
                           device("ac:90:85:12:34:56", "Sam’s Headset", Kind::headphones, {main(70)})}));

    // Both routes together: the keyboard once, the low one announced once.
    const auto supplies = PowerSupplyReader::readFolder(test::fixturePath("system/bluetooth/power_supply-hid-batteries"));
    const auto merged = BluetoothBatteryParser::merge(registryDevices(supplies), BluetoothBatteryParser::parse(report));
    EXPECT_EQ(bluetoothBatteryNames(merged), (std::vector<std::string>{"Keyboard K380", "Sam’s Headset", "MX Master 3"}));
    BluetoothLowBatteryTracker tracker;
    EXPECT_EQ(bluetoothBatteryNames(tracker.update(merged)), (std::vector<std::string>{"Keyboard K380"}));

    // Names that are not UTF-8 are replaced, not thrown on.
    LinuxBluetoothBatteries::ManagedObjects odd;
    odd["/dev"]["org.bluez.Device1"] = {{"Alias", PlistValue::string("Bad \xff name")},
                                        {"Connected", PlistValue::boolean(true)}};
    odd["/dev"]["org.bluez.Battery1"] = {{"Percentage", PlistValue::integer(30)}};
    const auto oddDevices = BluetoothBatteryParser::parse(LinuxBluetoothBatteries::systemProfilerJSON(odd));
    ASSERT_EQ(oddDevices.size(), 1u);
    EXPECT_EQ(oddDevices[0].name, "Bad \xEF\xBF\xBD name");
    EXPECT_EQ(oddDevices[0].id, "name:Bad \xEF\xBF\xBD name");
}

}  // namespace
}  // namespace zentrol

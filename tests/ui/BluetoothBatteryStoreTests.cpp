// Bluetooth battery levels: the two sources merged, the low-battery notice,
// and BlueZ's objects read through busctl's JSON.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <atomic>
#include <QTest>

#include "Zentrol/Hardware/BluetoothBatteryStore.h"
#include "core/system/BluetoothBatteryParser.h"
#include "platform/sim/InMemorySettingsStore.h"

namespace zentrol {
namespace {

BluetoothBatteryDevice device(const char* id, const char* name, std::vector<BluetoothBatteryComponent> levels)
{
    return {id, name, classifyBluetoothDevice(name, std::nullopt), std::move(levels)};
}

TEST(BluetoothBatteryStore, LowDevicesAreAnnouncedOncePerDischargeWhileTheNoticeIsOn)
{
    InMemorySettingsStore settings;
    std::vector<BluetoothBatteryStore::Notice> notices;
    BluetoothBatteryStore store({}, {}, settings, [&](const auto& n) { notices.push_back(n); });
    const auto mouse = [](int64_t percent) { return device("aa:bb:cc:dd:ee:ff", "Mouse", {{std::nullopt, percent}}); };

    store.publish({mouse(14)}, std::nullopt);
    EXPECT_TRUE(notices.empty()) << "the notice is off";
    (void)settings.set(BluetoothLowBatteryTracker::defaultsKey, PlistValue::boolean(true));
    store.publish({mouse(14)}, std::nullopt);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].title, "Mouse Battery Low");
    EXPECT_EQ(notices[0].body, "14% left. Charge it soon.");
    EXPECT_EQ(notices[0].identifier, "zentrol.bluetooth.aa:bb:cc:dd:ee:ff");
    store.publish({mouse(19)}, std::nullopt);
    store.publish({mouse(20)}, std::nullopt);
    store.publish({mouse(12)}, std::nullopt);
    EXPECT_EQ(notices.size(), 2u);
}

TEST(BluetoothBatteryStore, ThreeLevelsFromBlueZReplaceOneFromTheKernelInItsPlace)
{
    InMemorySettingsStore settings;
    BluetoothBatteryStore store({}, {}, settings, {});
    QSignalSpy changed(&store, &BluetoothBatteryStore::devicesChanged);
    const auto single = device("11:22:33:44:55:66", "Buds", {{std::nullopt, 80}});
    const auto triple = device("11:22:33:44:55:66", "Buds", {{"L", 80}, {"R", 75}, {"Case", 40}});
    store.publish({single}, std::vector<BluetoothBatteryDevice>{triple});
    ASSERT_EQ(store.devices().size(), 1u);
    EXPECT_EQ(store.devices()[0].components.size(), 3u);
    store.publish({single}, std::nullopt);
    EXPECT_EQ(changed.count(), 1) << "the last BlueZ reading stands until the next, and an equal list wakes nobody";
}

TEST(BluetoothBatteryStore, BusctlObjectsBecomeTheProfilerReport)
{
    const char* busctl = R"({"type":"a{oa{sa{sv}}}","data":[{
        "/org/bluez/hci0/dev_04_4B_ED_AA_BB_CC":{
            "org.bluez.Device1":{"Address":{"type":"s","data":"04:4B:ED:AA:BB:CC"},"Name":{"type":"s","data":"Keyboard K380"},
                                 "Connected":{"type":"b","data":true},"Paired":{"type":"b","data":true}},
            "org.bluez.Battery1":{"Percentage":{"type":"y","data":9}}}}]})";
    const auto report = BluetoothBatteryStore::profilerReportFromBusctl(busctl);
    ASSERT_TRUE(report);
    const auto devices = BluetoothBatteryParser::parse(*report);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].name, "Keyboard K380");
    EXPECT_EQ(devices[0].lowestPercent(), 9);
    EXPECT_FALSE(BluetoothBatteryStore::profilerReportFromBusctl("not json"));
}

TEST(BluetoothBatteryStore, ViewersStartAndStopTheFastReads)
{
    InMemorySettingsStore settings;
    std::atomic<int> reads{0};
    BluetoothBatteryStore store([&] {
        ++reads;
        return std::vector<BluetoothBatteryDevice>{};
    }, [] { return std::optional<std::string>(); }, settings, {});
    store.removeViewer();
    EXPECT_EQ(store.viewers(), 0);
    store.addViewer();
    store.addViewer();
    EXPECT_TRUE(QTest::qWaitFor([&] { return reads >= 1; }, 5000)) << "the first viewer reads at once";
    store.removeViewer();
    store.removeViewer();
    EXPECT_EQ(store.viewers(), 0);
}

}  // namespace
}  // namespace zentrol

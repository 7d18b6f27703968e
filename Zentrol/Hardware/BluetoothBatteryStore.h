#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/common/Date.h"
#include "core/system/BluetoothBatteryDevice.h"
#include "core/system/BluetoothLowBatteryTracker.h"

namespace zentrol {

class SerialQueue;
class SettingsStore;

// The battery levels of connected Bluetooth devices, from the kernel's HID
// batteries on every pass and from BlueZ (rendered as the system profiler's
// report) at most every five minutes while a view shows them. While nothing
// shows them and the low-battery notice is on, the HID batteries are read
// every ten minutes. GUI thread only; the reads run off it.
class BluetoothBatteryStore : public QObject {
    Q_OBJECT
public:
    static constexpr int fastSeconds = 60;
    static constexpr int slowSeconds = 600;
    static constexpr double profilerSpacingSeconds = 300;
    static constexpr double profilerTimeoutSeconds = 10;

    using RegistryReader = std::function<std::vector<BluetoothBatteryDevice>()>;
    using ProfilerReader = std::function<std::optional<std::string>()>;  // the report, or nothing
    struct Notice {
        std::string title, body, identifier;
    };
    using Notifier = std::function<void(const Notice&)>;

    BluetoothBatteryStore(RegistryReader registry, ProfilerReader profiler, SettingsStore& settings, Notifier notifier,
                          std::function<Date()> now = {}, QObject* parent = nullptr);
    ~BluetoothBatteryStore() override;

    // This machine: /sys/class/power_supply and BlueZ through busctl, each bounded in time.
    static std::vector<BluetoothBatteryDevice> linuxRegistry(const std::string& sysRoot = "/sys");
    static std::optional<std::string> linuxProfiler();
    // busctl's JSON of GetManagedObjects as the system profiler's report.
    static std::optional<std::string> profilerReportFromBusctl(std::string_view busctlJSON);

    const std::vector<BluetoothBatteryDevice>& devices() const { return devices_; }
    int viewers() const { return viewers_; }
    bool notifyWhenLow() const;

    void start();
    void addViewer();
    void removeViewer();
    // One pass; `done` runs when its results are applied.
    void refresh(bool includeProfiler, std::function<void()> done = {});
    // Applies the two sources as a pass does (tests drive it directly).
    void publish(std::vector<BluetoothBatteryDevice> registry, std::optional<std::vector<BluetoothBatteryDevice>> profiler);

signals:
    void devicesChanged();

private:
    RegistryReader registryReader_;
    ProfilerReader profilerReader_;
    SettingsStore& settings_;
    Notifier notifier_;
    std::function<Date()> now_;
    std::vector<BluetoothBatteryDevice> devices_, registry_, profiler_;
    std::optional<Date> lastProfiler_;
    bool profilerRunning_ = false;
    int viewers_ = 0;
    QTimer fast_, slow_;
    BluetoothLowBatteryTracker tracker_;
    std::unique_ptr<SerialQueue> queue_;
};

}  // namespace zentrol

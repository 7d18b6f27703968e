#include "Zentrol/Hardware/HardwareServices.h"

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Hardware/BluetoothBatteryStore.h"
#include "Zentrol/Hardware/DriveHealthStore.h"
#include "Zentrol/Hardware/HardwareNotices.h"
#include "Zentrol/Live/HardwareStore.h"

namespace zentrol {

HardwareServices::~HardwareServices() = default;

std::unique_ptr<HardwareServices> HardwareServices::start(ProcessMonitor& monitor, SettingsStore& settings,
                                                          std::function<bool()> noticesAllowed)
{
    auto services = std::make_unique<HardwareServices>();
    const auto q = [](const std::string& s) { return QString::fromStdString(s); };
    services->drives = std::make_unique<DriveHealthStore>(
        &DriveHealthStore::linuxDiskutil, settings,
        [=](const DriveHealthStore::Notice& notice, std::function<void(bool)> accepted) {
            postHardwareNotice(q(notice.title), q(notice.body), q(notice.identifier), noticesAllowed(),
                               std::move(accepted));
        });
    services->drives->start([&monitor] { return monitor.hardware().volumes(); });

    services->bluetooth = std::make_unique<BluetoothBatteryStore>(
        [] { return BluetoothBatteryStore::linuxRegistry(); }, &BluetoothBatteryStore::linuxProfiler, settings,
        [=](const BluetoothBatteryStore::Notice& notice) {
            postHardwareNotice(q(notice.title), q(notice.body), q(notice.identifier), noticesAllowed());
        });
    services->bluetooth->start();
    return services;
}

}  // namespace zentrol

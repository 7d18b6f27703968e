#include "Zentrol/Hardware/HardwareServices.h"

#include "Zentrol/Hardware/BluetoothBatteryStore.h"
#include "Zentrol/Hardware/DriveHealthStore.h"
#include "Zentrol/Hardware/HardwareNotices.h"

namespace zentrol {

HardwareServices::~HardwareServices() = default;

std::unique_ptr<HardwareServices> HardwareServices::start(SettingsStore& settings, std::function<bool()> noticesAllowed,
                                                          std::function<void()> askForNotices)
{
    auto services = std::make_unique<HardwareServices>();
    services->askForNotices = std::move(askForNotices);
    const auto q = [](const std::string& s) { return QString::fromStdString(s); };
    services->drives = std::make_unique<DriveHealthStore>(
        &DriveHealthStore::linuxDiskutil, settings,
        [=](const DriveHealthStore::Notice& notice) {
            postHardwareNotice(q(notice.title), q(notice.body), q(notice.identifier), noticesAllowed());
        });
    services->drives->start(&DriveHealthStore::localVolumes);

    services->bluetooth = std::make_unique<BluetoothBatteryStore>(
        [] { return BluetoothBatteryStore::linuxRegistry(); }, &BluetoothBatteryStore::linuxProfiler, settings,
        [=](const BluetoothBatteryStore::Notice& notice) {
            postHardwareNotice(q(notice.title), q(notice.body), q(notice.identifier), noticesAllowed());
        });
    services->bluetooth->start();
    return services;
}

}  // namespace zentrol

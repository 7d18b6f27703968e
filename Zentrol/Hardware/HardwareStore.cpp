#include "Zentrol/Hardware/HardwareStore.h"

#include <algorithm>

#include "Zentrol/App/ProcessMonitor.h"
#include "core/health/HealthCondition.h"
#include "core/status/HealthTopApps.h"
#include "core/system/VolumeList.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

namespace {

template <class T, class Signal>
void assign(HardwareStore* owner, T& field, const T& value, Signal signal)
{
    if (field == value) return;
    field = value;
    emit(owner->*signal)();
}

}  // namespace

HardwareStore::HardwareStore(QObject* parent) : QObject(parent) {}

void HardwareStore::apply(const HardwareSnapshot& snapshot, const ProcessMonitor& monitor, Date now)
{
    if (snapshot.sensors) assign(this, sensors_, snapshot.sensors, &HardwareStore::sensorsChanged);
    if (snapshot.cpuDetail) assign(this, cpuDetail_, snapshot.cpuDetail, &HardwareStore::cpuDetailChanged);
    if (snapshot.swap) {
        swap_ = snapshot.swap;
        swapHistory_.append(static_cast<double>(snapshot.swap->usedBytes));
        emit swapChanged();
    }
    if (snapshot.volumes) {
        assign(this, startupVolume_, VolumeList::startupVolume(*snapshot.volumes), &HardwareStore::startupVolumeChanged);
        if (snapshot.volumesComplete) assign(this, volumes_, *snapshot.volumes, &HardwareStore::volumesChanged);
    }
    if (snapshot.battery) assign(this, battery_, snapshot.battery, &HardwareStore::batteryChanged);

    if (const auto& power = monitor.power(); power && power->percent) {
        SettingsStore& settings = monitor.settings();
        if (!batterySessionsLoaded_) {
            batterySessionsLoaded_ = true;
            const auto stored = settings.object(BatterySessionTracker::settingsKey);
            std::optional<std::string> bytes;
            if (stored && stored->asString()) bytes = *stored->asString();
            else if (stored && stored->asData()) bytes = *stored->asData();
            if (auto tracker = BatterySessionTracker::decoded(bytes)) batterySessions_ = std::move(*tracker);
        }
        if (batterySessions_.record({now, *power->percent, power->isOnACPower || power->isCharging})) {
            if (const auto encoded = batterySessions_.encoded())
                (void)settings.set(BatterySessionTracker::settingsKey, PlistValue::data(*encoded));
            emit batterySessionsChanged();
        }
    }

    // Apps are looked up only when some condition holds: only then can the
    // sentence name one.
    HealthSnapshot health = healthSnapshot(monitor, now, false);
    const bool anyCondition = std::any_of(allHealthConditions.begin(), allHealthConditions.end(),
                                          [&](HealthCondition c) { return level(c, health).has_value(); });
    if (anyCondition) health = healthSnapshot(monitor, now, true);
    assign(this, health_, tracker_.update(health), &HardwareStore::healthChanged);
}

HealthSnapshot HardwareStore::healthSnapshot(const ProcessMonitor& monitor, Date now, bool includeApps) const
{
    HealthSnapshot health;
    health.date = now;
    if (monitor.systemCPU()) health.cpu = std::min(monitor.systemCPU()->user + monitor.systemCPU()->system, 1.0);
    health.thermal = monitor.thermal();
    health.pressure = monitor.pressure();
    if (monitor.memory()) health.memoryUsed = monitor.memory()->usedFraction();
    if (swap_) health.swapUsedBytes = swap_->usedBytes;
    if (monitor.disk()) {
        health.diskRead = monitor.disk()->inPerSec;
        health.diskWrite = monitor.disk()->outPerSec;
    }
    health.power = monitor.power();
    health.startupVolume = startupVolume_;
    if (includeApps) setTopApps(health, monitor.appGroups());
    return health;
}

}  // namespace zentrol

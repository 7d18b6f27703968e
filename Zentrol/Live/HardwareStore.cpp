#include "Zentrol/Live/HardwareStore.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>

#include <algorithm>

#include "Zentrol/Live/ProcessMonitor.h"
#include "core/health/HealthCondition.h"
#include "core/status/Contributors.h"
#include "core/system/DisplayUnits.h"
#include "core/system/ZentrolFormat.h"
#include "core/status/HealthTopApps.h"
#include "core/system/VolumeList.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

namespace {

template <class T, class Signal>
void hardwareStoreAssign(HardwareStore* owner, T& field, const T& value, Signal signal)
{
    if (field == value) return;
    field = value;
    emit(owner->*signal)();
}

}  // namespace

HardwareStore::HardwareStore(QObject* parent)
    : QObject(parent), isActive_([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; })
{
}

void HardwareStore::apply(const HardwareSnapshot& snapshot, const ProcessMonitor& monitor, Date now)
{
    if (snapshot.sensors) hardwareStoreAssign(this, sensors_, snapshot.sensors, &HardwareStore::sensorsChanged);
    if (snapshot.cpuDetail) hardwareStoreAssign(this, cpuDetail_, snapshot.cpuDetail, &HardwareStore::cpuDetailChanged);
    if (snapshot.swap) {
        swap_ = snapshot.swap;
        swapHistory_.append(static_cast<double>(snapshot.swap->usedBytes));
        emit swapChanged();
    }
    if (snapshot.volumes) {
        hardwareStoreAssign(this, startupVolume_, VolumeList::startupVolume(*snapshot.volumes), &HardwareStore::startupVolumeChanged);
        if (snapshot.volumesComplete) hardwareStoreAssign(this, volumes_, *snapshot.volumes, &HardwareStore::volumesChanged);
    }
    if (snapshot.battery) hardwareStoreAssign(this, battery_, snapshot.battery, &HardwareStore::batteryChanged);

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
        const bool closed = batterySessions_.record({now, *power->percent, power->isOnACPower || power->isCharging});
        // The first reading saves at once, then every five minutes, and a
        // closed session at once, so a crash loses little of one under way.
        const bool due = !lastSessionPersist_ || now - *lastSessionPersist_ >= sessionSaveSeconds ||
                         now < *lastSessionPersist_;
        if (closed || due) {
            lastSessionPersist_ = now;
            if (const auto encoded = batterySessions_.encoded())
                (void)settings.set(BatterySessionTracker::settingsKey, PlistValue::data(*encoded));
        }
        if (closed) emit batterySessionsChanged();
    }

    // Apps are looked up only when some condition holds: only then can the
    // sentence name one.
    HealthSnapshot health = healthSnapshot(monitor, now, false);
    const bool anyCondition = std::any_of(allHealthConditions.begin(), allHealthConditions.end(),
                                          [&](HealthCondition c) { return level(c, health).has_value(); });
    if (anyCondition) health = healthSnapshot(monitor, now, true);
    hardwareStoreAssign(this, health_, tracker_.update(health), &HardwareStore::healthChanged);

    if (announcingSurfaces_ > 0 && isActive_ && isActive_() && announcer_.shouldAnnounce(health_.sentence, now))
        emit announcement(QString::fromStdString(health_.sentence));
}

void HardwareStore::setAnnouncing(bool announcing, Date now)
{
    if (!announcing) {
        announcingSurfaces_ = std::max<int64_t>(0, announcingSurfaces_ - 1);
        return;
    }
    // The sentence already on screen counts as read.
    if (announcingSurfaces_ == 0) (void)announcer_.shouldAnnounce(health_.sentence, now);
    ++announcingSurfaces_;
}

void HardwareStore::copyDiagnosis(const ProcessMonitor& monitor, const QString& sentence)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return;
    clipboard->clear();
    const std::string report = monitor.hardware().readingsReport(monitor, sentence.toStdString(), monitor.clock().now());
    clipboard->setText(QString::fromStdString(report));
}

std::string HardwareStore::readingsReport(const ProcessMonitor& monitor, const std::string& sentence, Date now) const
{
    std::vector<HealthReport::Line> lines;
    const auto add = [&](std::string label, std::string value) { lines.push_back({std::move(label), std::move(value)}); };
    if (const auto& cpu = monitor.systemCPU()) add("CPU", ZentrolFormat::percent(std::min(cpu->user + cpu->system, 1.0)));
    if (cpuDetail_ && cpuDetail_->load) add("Load", cpuDetail_->load->text());
    if (const auto& memory = monitor.memory()) {
        std::string pressure(title(monitor.pressure()));
        std::transform(pressure.begin(), pressure.end(), pressure.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        add("Memory", ZentrolFormat::bytes(memory->usedBytes()) + " of " + ZentrolFormat::bytes(memory->totalBytes) +
                          ", pressure " + pressure);
    }
    if (swap_) add("Swap", swap_->text());
    if (const auto& disk = monitor.disk())
        add("Disk", "read " + ZentrolFormat::byteRate(disk->inPerSec) + ", write " + ZentrolFormat::byteRate(disk->outPerSec));
    if (startupVolume_) add("Startup disk", startupVolume_->freeText() + " of " + VolumeFormat::bytes(startupVolume_->totalBytes));
    if (const auto& network = monitor.network())
        add("Network", "in " + DisplayUnits::currentRateText(network->inPerSec) + ", out " +
                           DisplayUnits::currentRateText(network->outPerSec));
    if (const auto gpu = monitor.gpu()) add("GPU", ZentrolFormat::percent(*gpu));
    std::string thermal(title(monitor.thermal()));
    if (sensors_)
        if (const auto hottest = sensors_->hottest(SensorGroup::cpu))
            thermal += ", CPU " + DisplayUnits::current().temperatureText(hottest->celsius);
    add("Thermal", thermal);
    if (const auto& power = monitor.power()) {
        std::string value = power->summary();
        if (battery_) {
            if (battery_->health) value += ", health " + BatteryFormat::percentText(battery_->health);
            if (battery_->cycleCount) value += ", " + std::to_string(*battery_->cycleCount) + " cycles";
        }
        add("Battery", value);
    }

    std::vector<HealthApp> apps;
    for (const ProcessRow& row : Contributors::top(MenuBarMetric::cpu, monitor.appGroups(), 5))
        apps.push_back(HealthApp::fromRow(row));

    const QDateTime local = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(now.timeIntervalSince1970() * 1000));
    const QString when = QLocale().toString(local.date(), QStringLiteral("MMM d, yyyy")) + ", " +
                         QLocale().toString(local.time(), QLocale::ShortFormat);
    return HealthReport::text("Zentrol — Mac health, " + when.toStdString(), sentence, lines, apps);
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

#include "Zentrol/Live/EnergyGuard.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QFile>

#include "Zentrol/Live/ProcessMonitor.h"
#include "core/common/Clock.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

namespace {

// Power profile changes have no signal we can rely on everywhere: look again now and then.
constexpr int pollMilliseconds = 30'000;

}  // namespace

EnergyGuard::EnergyGuard(Readers readers, QObject* parent) : QObject(parent), readers_(std::move(readers))
{
    poll_.setInterval(pollMilliseconds);
    connect(&poll_, &QTimer::timeout, this, &EnergyGuard::recompute);
}

EnergyGuard::~EnergyGuard()
{
    if (monitor_ && settingsToken_ >= 0) monitor_->settings().removeObserver(settingsToken_);
}

EnergyGuard& EnergyGuard::shared()
{
    static EnergyGuard* guard =
        new EnergyGuard(Readers{&systemLowPowerMode, {}, [] { return SystemClock::shared().now(); }});
    return *guard;
}

bool EnergyGuard::systemLowPowerMode()
{
    QDBusInterface profiles(QStringLiteral("net.hadess.PowerProfiles"), QStringLiteral("/net/hadess/PowerProfiles"),
                            QStringLiteral("net.hadess.PowerProfiles"), QDBusConnection::systemBus());
    if (profiles.isValid()) {
        const QVariant active = profiles.property("ActiveProfile");
        if (active.isValid()) return active.toString() == QLatin1String("power-saver");
    }
    QFile profile(QStringLiteral("/sys/firmware/acpi/platform_profile"));
    if (profile.open(QIODevice::ReadOnly)) return profile.readAll().trimmed() == "low-power";
    return false;
}

void EnergyGuard::start(ProcessMonitor& monitor)
{
    if (monitor_) return;
    monitor_ = &monitor;
    settingsToken_ = monitor.settings().addObserver([this](std::string_view key) {
        if (key == EnergyGuardPolicy::settingsKey) recompute();
    });
    connect(&monitor, &ProcessMonitor::thermalChanged, this, &EnergyGuard::recompute);
    connect(&monitor, &QObject::destroyed, this, [this] { settingsToken_ = -1; });
    if (readers_.lowPowerMode) poll_.start();
    recompute();
}

void EnergyGuard::recompute()
{
    if (!monitor_) return;
    EnergyGuardPolicy next;
    next.isEnabled = monitor_->settings().exactBool(EnergyGuardPolicy::settingsKey).value_or(true);
    next.lowPowerMode = readers_.lowPowerMode ? readers_.lowPowerMode() : false;
    next.thermal = readers_.thermal ? readers_.thermal() : monitor_->thermal();
    if (next == policy_) return;
    const bool wasEngaged = policy_.isEngaged();
    policy_ = next;
    if (next.isEngaged() != wasEngaged)
        engagedSince_ = next.isEngaged() ? std::optional<Date>(readers_.now()) : std::nullopt;
    // The monitor restarts its loop only when engagement changed.
    monitor_->setEnergyGuardPolicy(policy_);
    emit changed();
}

std::vector<ProcessHistoryPoint> EnergyGuard::sparklinePoints(const std::vector<ProcessHistoryPoint>& points) const
{
    if (!engagedSince_) return points;
    std::vector<ProcessHistoryPoint> kept;
    for (const auto& point : points)
        if (point.date <= *engagedSince_) kept.push_back(point);
    return kept;
}

}  // namespace zentrol

#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

#include "core/common/Date.h"
#include "core/health/EnergyGuardPolicy.h"
#include "core/system/HistoryPoints.h"

namespace zentrol {

class ProcessMonitor;
class SettingsStore;

// Samples less while the machine saves power or runs hot: keeps the policy
// from the user's switch, the power profile and the thermal level, the
// moment it engaged, and hands every change to the monitor, whose loop
// restarts with its slower period when engagement changes. GUI thread only.
class EnergyGuard : public QObject {
    Q_OBJECT
public:
    struct Readers {
        std::function<bool()> lowPowerMode;
        std::function<ThermalLevel()> thermal;  // none: the monitor's thermal level
        std::function<Date()> now;
    };

    explicit EnergyGuard(Readers readers, QObject* parent = nullptr);
    ~EnergyGuard() override;
    // Low Power Mode from the power profile; the thermal level the monitor reads.
    static EnergyGuard& shared();

    // Once: later calls keep the first monitor.
    void start(ProcessMonitor& monitor);
    void recompute();
    bool isStarted() const { return monitor_ != nullptr; }

    const EnergyGuardPolicy& policy() const { return policy_; }
    std::optional<Date> engagedSince() const { return engagedSince_; }
    // While engaged, the points up to the moment it engaged.
    std::vector<ProcessHistoryPoint> sparklinePoints(const std::vector<ProcessHistoryPoint>& points) const;

    // power-profiles-daemon's "power-saver", else the ACPI platform profile "low-power".
    static bool systemLowPowerMode();

signals:
    void changed();

private:
    Readers readers_;
    QPointer<ProcessMonitor> monitor_;
    int settingsToken_ = -1;
    QTimer poll_;
    EnergyGuardPolicy policy_;
    std::optional<Date> engagedSince_;
};

}  // namespace zentrol

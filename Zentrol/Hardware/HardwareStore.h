#pragma once

#include <QObject>

#include <optional>
#include <vector>

#include "core/common/Date.h"
#include "core/health/HealthDiagnosis.h"
#include "core/health/HealthSnapshot.h"
#include "core/health/HealthTracker.h"
#include "core/system/BatteryDetails.h"
#include "core/system/BatterySessionTracker.h"
#include "core/system/CPUDetail.h"
#include "core/system/RingBuffer.h"
#include "core/system/SensorSnapshot.h"
#include "core/system/SwapUsage.h"
#include "core/system/VolumeInfo.h"
#include "services/HardwareSampler.h"

namespace zentrol {

class ProcessMonitor;

// The latest hardware readings and the steady health diagnosis, for every
// view that shows them, the widget snapshot, the machine-wide alerts and the
// Shortcuts actions. The live monitor creates one and hands it each tick's
// HardwareSnapshot after it has applied the tick's system readings. A
// reading missing from a tick leaves its field as it was; a field set to an
// equal value notifies nobody. GUI thread only.
//
// The on-battery sessions are kept in the settings under
// BatterySessionTracker::settingsKey and saved whenever one ends.
class HardwareStore : public QObject {
    Q_OBJECT
public:
    static constexpr int64_t swapHistoryCapacity = 60;

    explicit HardwareStore(QObject* parent = nullptr);

    const std::optional<SensorSnapshot>& sensors() const { return sensors_; }
    const std::optional<CPUDetail>& cpuDetail() const { return cpuDetail_; }
    const std::optional<SwapUsage>& swap() const { return swap_; }
    // Used swap bytes, one per tick with a swap reading, oldest first.
    const RingBuffer<double>& swapHistory() const { return swapHistory_; }
    // The last complete list of visible volumes.
    const std::vector<VolumeInfo>& volumes() const { return volumes_; }
    const std::optional<VolumeInfo>& startupVolume() const { return startupVolume_; }
    const std::optional<BatteryDetails>& battery() const { return battery_; }
    const HealthDiagnosis& health() const { return health_; }
    const BatterySessionTracker& batterySessions() const { return batterySessions_; }

    // One tick: the readings, then the diagnosis from the monitor's figures.
    void apply(const HardwareSnapshot& snapshot, const ProcessMonitor& monitor, Date now);
    // What the diagnosis reads: the monitor's figures, this store's swap and
    // startup volume, and, when asked, the busiest apps of the monitor's groups.
    HealthSnapshot healthSnapshot(const ProcessMonitor& monitor, Date now, bool includeApps) const;

signals:
    void sensorsChanged();
    void cpuDetailChanged();
    void swapChanged();  // the reading and its history
    void volumesChanged();
    void startupVolumeChanged();
    void batteryChanged();
    void batterySessionsChanged();  // a session ended
    void healthChanged();

private:
    std::optional<SensorSnapshot> sensors_;
    std::optional<CPUDetail> cpuDetail_;
    std::optional<SwapUsage> swap_;
    RingBuffer<double> swapHistory_{swapHistoryCapacity};
    std::vector<VolumeInfo> volumes_;
    std::optional<VolumeInfo> startupVolume_;
    std::optional<BatteryDetails> battery_;
    BatterySessionTracker batterySessions_;
    bool batterySessionsLoaded_ = false;
    HealthDiagnosis health_ = HealthDiagnosis::calm();
    HealthTracker tracker_;
};

}  // namespace zentrol

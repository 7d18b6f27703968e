#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <string>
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
    // Unfinished sessions are saved at most this often; a closed one at once.
    static constexpr double sessionSaveSeconds = 300;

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

    // A shown health view counts itself while on screen (true) and leaves
    // (false); the sentence on screen when the first one comes is not read
    // aloud. The count never drops below 0.
    void setAnnouncing(bool announcing, Date now);
    int64_t announcingSurfaces() const { return announcingSurfaces_; }
    // Whether the app is frontmost, for announcements; the application's
    // state unless a test sets its own.
    void setActiveCheck(std::function<bool()> isActive) { isActive_ = std::move(isActive); }

    // The plain-text report "Copy Diagnosis" puts on the clipboard: the live
    // readings, the given sentence and the busiest apps.
    std::string readingsReport(const ProcessMonitor& monitor, const std::string& sentence, Date now) const;
    // "Copy Diagnosis": the report of the live readings with `sentence`, the
    // headline's text, as plain text on the clipboard.
    static void copyDiagnosis(const ProcessMonitor& monitor, const QString& sentence);

signals:
    void sensorsChanged();
    void cpuDetailChanged();
    void swapChanged();  // the reading and its history
    void volumesChanged();
    void startupVolumeChanged();
    void batteryChanged();
    void batterySessionsChanged();  // a session ended
    void healthChanged();
    // A new health sentence to read aloud (the app is frontmost, a health
    // view is shown and the throttle let it through).
    void announcement(const QString& sentence);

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
    AnnouncementThrottle announcer_;
    int64_t announcingSurfaces_ = 0;
    std::optional<Date> lastSessionPersist_;
    std::function<bool()> isActive_;
};

}  // namespace zentrol

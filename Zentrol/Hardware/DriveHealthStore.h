#pragma once

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/common/Date.h"
#include "core/common/PlistValue.h"
#include "core/system/DriveHealth.h"
#include "core/system/VolumeInfo.h"

class QTimer;

namespace zentrol {

class SerialQueue;
class SettingsStore;

// The health of the physical drives behind the mounted volumes, read in the
// background (lsblk and smartctl rendered as the disk utility's dictionaries)
// every six hours, over the local volumes it lists itself, and more often
// while the drive-health panel asks. After each read a failing drive is
// announced once, remembered by model and disk identifier before its notice
// is posted, whether or not a notification service shows it. GUI thread only.
class DriveHealthStore : public QObject {
    Q_OBJECT
public:
    static constexpr double firstReadDelaySeconds = 120;
    static constexpr double periodSeconds = 21'600;
    static constexpr double panelRefreshSeconds = 600;
    static constexpr double toolTimeoutSeconds = 5;
    static constexpr const char* notifiedKey = "zentrol.driveHealth.notified";

    struct ReadResult {
        std::map<std::string, DriveHealth> drives;
        std::map<std::string, std::vector<std::string>> volumeDisks;
    };
    struct Notice {
        std::string title;
        std::string body;
        std::string identifier;
    };
    // Runs "diskutil info -plist ARGUMENT" (or its stand-in); nothing on any failure.
    using Diskutil = std::function<std::optional<PlistValue::Dictionary>(const std::string& argument)>;
    // Posts one notice.
    using Notifier = std::function<void(const Notice&)>;

    DriveHealthStore(Diskutil diskutil, SettingsStore& settings, Notifier notifier, std::function<Date()> now = {},
                     QObject* parent = nullptr);
    ~DriveHealthStore() override;

    // This machine: lsblk and smartctl, each bounded in time, reading included.
    static std::optional<PlistValue::Dictionary> linuxDiskutil(const std::string& argument);
    // This machine's mounted local volumes, for the periodic reads.
    static std::vector<VolumeInfo> localVolumes();

    const std::map<std::string, DriveHealth>& drives() const { return drives_; }
    const std::map<std::string, std::vector<std::string>>& volumeDisks() const { return volumeDisks_; }
    bool isLoading() const { return loading_; }
    std::optional<Date> lastRefresh() const { return lastRefresh_; }

    // The periodic reads: the first after two minutes, then every six hours.
    void start(std::function<std::vector<VolumeInfo>()> localVolumes);
    // Reads unless a read is running, or (when not forced) the last read of
    // the same volumes is under 600 s old. `done` runs once applied or skipped.
    void refresh(const std::vector<VolumeInfo>& volumes, bool force, std::function<void()> done = {});
    // The worst level of the drives behind a volume; nothing for a path never read.
    std::optional<DriveHealthLevel> level(const std::string& volumePath) const;

    static ReadResult read(const std::vector<std::string>& paths, const Diskutil& diskutil);
    // The key a drive is remembered under once announced: "model|id".
    static std::string noticeKey(const DriveHealth& drive);
    static Notice notice(const DriveHealth& drive);

    void apply(ReadResult result, std::vector<std::string> paths);

signals:
    void drivesChanged();
    void loadingChanged();

private:
    void notifyFailingDrives();
    std::set<std::string> notified() const;

    Diskutil diskutil_;
    SettingsStore& settings_;
    Notifier notifier_;
    std::function<Date()> now_;
    std::map<std::string, DriveHealth> drives_;
    std::map<std::string, std::vector<std::string>> volumeDisks_;
    bool loading_ = false;
    std::optional<Date> lastRefresh_;
    std::vector<std::string> lastPaths_;
    QTimer* timer_ = nullptr;
    std::unique_ptr<SerialQueue> queue_;
};

}  // namespace zentrol

#include "Zentrol/Hardware/DriveHealthStore.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "core/common/Clock.h"
#include "core/system/DiskutilParser.h"
#include "core/system/VolumeList.h"
#include "platform/linux/LinuxDiskutilInfo.h"
#include "platform/linux/LinuxSystemReader.h"
#include "platform/linux/LinuxToolRunner.h"
#include "services/SerialQueue.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

DriveHealthStore::DriveHealthStore(Diskutil diskutil, SettingsStore& settings, Notifier notifier,
                                   std::function<Date()> now, QObject* parent)
    : QObject(parent),
      diskutil_(std::move(diskutil)),
      settings_(settings),
      notifier_(std::move(notifier)),
      now_(now ? std::move(now) : [] { return SystemClock::shared().now(); }),
      queue_(std::make_unique<SerialQueue>("zentrol.drives"))
{
}

DriveHealthStore::~DriveHealthStore() { queue_.reset(); }

std::optional<PlistValue::Dictionary> DriveHealthStore::linuxDiskutil(const std::string& argument)
{
    auto run = [](std::string path, std::vector<std::string> arguments) {
        ToolRequest request;
        request.path = std::move(path);
        request.arguments = std::move(arguments);
        request.timeoutSeconds = toolTimeoutSeconds;  // covers reading: a hung tool cannot keep a read going
        request.maxOutputBytes = 8u << 20;
        return LinuxToolRunner::shared().run(request);
    };
    const ToolResult lsblk = run("lsblk", {"-J", "-b", "-O"});
    if (!lsblk.succeeded()) return std::nullopt;
    std::optional<std::string> smart;
    if (!argument.starts_with("/")) {
        // smartctl exits with status bits for what it found; its JSON is the answer either way.
        const ToolResult smartctl = run("smartctl", {"-j", "-a", "/dev/" + argument});
        if (smartctl.status == ToolResult::Status::exited && !smartctl.standardOutput.empty())
            smart = smartctl.standardOutput;
    }
    // A folder lsblk lists nowhere (the root of a chroot) is found by the
    // device of the file system that holds it.
    std::string deviceNumber;
    if (struct stat st{}; argument.starts_with("/") && ::stat(argument.c_str(), &st) == 0)
        deviceNumber = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    return LinuxDiskutilInfo::info(lsblk.standardOutput, argument,
                                   smart ? std::optional<std::string_view>(*smart) : std::nullopt, deviceNumber);
}

std::vector<VolumeInfo> DriveHealthStore::localVolumes()
{
    // The volumes that a login launch never asks the sampler for: every
    // mounted local one, whatever the views are showing.
    return VolumeList::listed(LinuxSystemReader().volumes(true), false);
}

void DriveHealthStore::start(std::function<std::vector<VolumeInfo>()> localVolumes)
{
    if (timer_) return;
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this, localVolumes] {
        refresh(localVolumes(), true);
        timer_->start(static_cast<int>(periodSeconds * 1000));
    });
    timer_->start(static_cast<int>(firstReadDelaySeconds * 1000));
}

void DriveHealthStore::refresh(const std::vector<VolumeInfo>& volumes, bool force, std::function<void()> done)
{
    std::vector<std::string> paths;
    for (const VolumeInfo& v : volumes) paths.push_back(v.path);
    const bool due = !lastRefresh_ || force || now_().timeIntervalSince(*lastRefresh_) >= panelRefreshSeconds ||
                     paths != lastPaths_;
    if (loading_ || !due) {
        if (done) done();
        return;
    }
    loading_ = true;
    emit loadingChanged();
    QPointer<DriveHealthStore> self(this);
    queue_->async([self, paths, diskutil = diskutil_, done = std::move(done)] {
        ReadResult result = read(paths, diskutil);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, paths, result = std::move(result), done]() mutable {
                if (self) self->apply(std::move(result), std::move(paths));
                if (done) done();
            },
            Qt::QueuedConnection);
    });
}

DriveHealthStore::ReadResult DriveHealthStore::read(const std::vector<std::string>& paths, const Diskutil& diskutil)
{
    ReadResult result;
    for (const std::string& path : paths) {
        const auto volume = diskutil(path);
        if (!volume) continue;
        const auto mapping = DiskutilParser::volumeMapping(*volume);
        if (!mapping) continue;
        result.volumeDisks[path] = mapping->isVirtual ? std::vector<std::string>{} : mapping->physicalDisks;
        if (mapping->isVirtual) continue;
        for (const std::string& disk : mapping->physicalDisks) {
            if (result.drives.contains(disk)) continue;  // one disk behind several volumes is asked once
            const auto info = diskutil(disk);
            if (!info) continue;
            auto health = DiskutilParser::driveHealth(*info);
            if (!health) continue;
            result.drives[disk] = std::move(*health);
        }
    }
    return result;
}

void DriveHealthStore::apply(ReadResult result, std::vector<std::string> paths)
{
    loading_ = false;
    emit loadingChanged();
    lastPaths_ = std::move(paths);
    lastRefresh_ = now_();
    bool changed = false;
    if (result.drives != drives_) {
        drives_ = std::move(result.drives);
        changed = true;
    }
    if (result.volumeDisks != volumeDisks_) {
        volumeDisks_ = std::move(result.volumeDisks);
        changed = true;
    }
    if (changed) emit drivesChanged();
    notifyFailingDrives();
}

std::optional<DriveHealthLevel> DriveHealthStore::level(const std::string& volumePath) const
{
    const auto entry = volumeDisks_.find(volumePath);
    if (entry == volumeDisks_.end()) return std::nullopt;
    std::optional<DriveHealthLevel> worst;
    for (const std::string& disk : entry->second)
        if (const auto drive = drives_.find(disk); drive != drives_.end())
            worst = std::max(worst.value_or(DriveHealthLevel::notReported), drive->second.level());
    return worst.value_or(DriveHealthLevel::notReported);
}

std::string DriveHealthStore::noticeKey(const DriveHealth& drive) { return drive.model + "|" + drive.id; }

DriveHealthStore::Notice DriveHealthStore::notice(const DriveHealth& drive)
{
    const auto reasons = drive.reasons();
    return {drive.displayName() + " Is Failing",
            (reasons.empty() ? std::string("The drive reports a problem.") : reasons.front()) + " Back up your data now.",
            "zentrol.drive." + drive.id};
}

std::set<std::string> DriveHealthStore::notified() const
{
    std::set<std::string> keys;
    if (const auto stored = settings_.object(notifiedKey))
        if (const auto* array = stored->asArray())
            for (const PlistValue& v : *array)
                if (const std::string* s = v.asString()) keys.insert(*s);
    return keys;
}

void DriveHealthStore::notifyFailingDrives()
{
    std::vector<const DriveHealth*> failing;
    for (const auto& [id, drive] : drives_)
        if (drive.level() == DriveHealthLevel::failing) failing.push_back(&drive);
    if (failing.empty()) return;
    std::set<std::string> keys = notified();
    std::vector<const DriveHealth*> fresh;
    for (const DriveHealth* drive : failing)
        if (keys.insert(noticeKey(*drive)).second) fresh.push_back(drive);
    if (fresh.empty()) return;
    // Recorded before the notice goes out: a drive whose notice could not be
    // shown (no notification service, notices turned off) is not announced
    // again at every read.
    PlistValue::Array array;
    for (const std::string& k : keys) array.push_back(PlistValue::string(k));
    (void)settings_.set(notifiedKey, PlistValue::array(std::move(array)));
    for (const DriveHealth* drive : fresh) notifier_(notice(*drive));
}

}  // namespace zentrol

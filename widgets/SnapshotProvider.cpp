#include "widgets/SnapshotProvider.h"

#include <sys/stat.h>

#include "core/common/ZentrolPaths.h"
#include "core/widget/WidgetSnapshotFile.h"

namespace zentrol::widgets {

std::string SnapshotProvider::defaultContainer()
{
    return ZentrolPaths::groupContainer(WidgetSnapshotFile::appGroupID);
}

SnapshotProvider::SnapshotProvider(std::optional<std::string> container) : container_(std::move(container)) {}

ZentrolWidgetSnapshot SnapshotProvider::load() const
{
    if (!container_) return ZentrolWidgetSnapshot::empty();
    struct stat info {};
    if (::stat(container_->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return ZentrolWidgetSnapshot::empty();
    return WidgetSnapshotFile::read(*container_).value_or(ZentrolWidgetSnapshot::empty());
}

SnapshotEntry SnapshotProvider::placeholder(Date now) const { return {now, ZentrolWidgetSnapshot::preview(now)}; }

SnapshotEntry SnapshotProvider::snapshot(Date now, bool isPreview) const
{
    ZentrolWidgetSnapshot loaded = load();
    if (isPreview && loaded.metrics.empty()) loaded = ZentrolWidgetSnapshot::preview(now);
    return {now, std::move(loaded)};
}

SnapshotTimeline SnapshotProvider::timeline(Date now) const { return timeline(load(), now); }

SnapshotTimeline SnapshotProvider::timeline(const ZentrolWidgetSnapshot& snapshot, Date now)
{
    SnapshotTimeline result;
    result.entries.push_back({now, snapshot});
    if (!snapshot.metrics.empty() && !(now - snapshot.generated > ZentrolWidgetSnapshot::staleAfter))
        result.entries.push_back({snapshot.generated + ZentrolWidgetSnapshot::staleAfter + 1, snapshot});
    result.reloadAt = now + SnapshotTimeline::reloadAfterSeconds;
    return result;
}

}  // namespace zentrol::widgets

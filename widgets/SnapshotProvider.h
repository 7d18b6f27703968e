#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/common/Date.h"
#include "core/widget/ZentrolWidgetSnapshot.h"

namespace zentrol::widgets {

// One timeline entry: the snapshot shown from `date` on; the views take
// `date` as "now" for everything that depends on time.
struct SnapshotEntry {
    Date date;
    ZentrolWidgetSnapshot snapshot;

    friend bool operator==(const SnapshotEntry&, const SnapshotEntry&) = default;
};

// The entries to show, in date order, and when to ask for a new timeline.
struct SnapshotTimeline {
    static constexpr double reloadAfterSeconds = 1800;

    std::vector<SnapshotEntry> entries;
    Date reloadAt;

    friend bool operator==(const SnapshotTimeline&, const SnapshotTimeline&) = default;
};

// Reads the app's snapshot afresh at every call and turns it into entries.
// Nothing is cached and nothing is reported: a missing container, a missing,
// unreadable or malformed file, or a newer format all read as the empty
// snapshot, which the views show as "Open Zentrol".
class SnapshotProvider {
public:
    // The app group's shared container ($XDG_DATA_HOME/Zentrol/Group/<id>/).
    static std::string defaultContainer();

    // `container` is the shared folder; none stands for a container that
    // could not be found.
    explicit SnapshotProvider(std::optional<std::string> container = defaultContainer());

    // The gallery's stand-in: the fixed preview sample, reading no file.
    SnapshotEntry placeholder(Date now) const;
    // One entry for transient displays; in the gallery (`isPreview`) an
    // empty snapshot becomes the preview sample.
    SnapshotEntry snapshot(Date now, bool isPreview) const;
    // `now` with the snapshot, and, while it is fresh, the same snapshot again
    // one second after it turns stale; a new timeline 30 minutes from now.
    SnapshotTimeline timeline(Date now) const;

    ZentrolWidgetSnapshot load() const;
    const std::optional<std::string>& container() const { return container_; }

    // The timeline for a snapshot already read: the rule above, on values.
    static SnapshotTimeline timeline(const ZentrolWidgetSnapshot& snapshot, Date now);

private:
    std::optional<std::string> container_;
};

}  // namespace zentrol::widgets

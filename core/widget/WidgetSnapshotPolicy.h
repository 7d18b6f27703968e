#pragma once

#include <optional>
#include <string>

#include "core/common/Date.h"
#include "core/widget/ZentrolWidgetSnapshot.h"

namespace zentrol {

// When the app may rewrite the snapshot file and ask the widgets to reload:
// while the content changes, a write at most once a minute and a reload at
// most every five minutes; while it stays the same, both every eight minutes.
struct WidgetSnapshotPolicy {
    static constexpr double writeInterval = 60;
    static constexpr double reloadInterval = 300;
    static constexpr double unchangedInterval = 480;

    std::optional<Date> lastWrite;
    std::optional<std::string> lastWrittenKey;
    std::optional<Date> lastReload;
    std::optional<std::string> lastReloadedKey;

    // A clock set back makes a write due at once.
    bool isWriteDue(Date now) const;
    // Records the write when it answers true.
    bool shouldWrite(const ZentrolWidgetSnapshot& snapshot, Date now);
    // Records the reload when it answers true.
    bool shouldReload(const std::string& key, Date now);

    friend bool operator==(const WidgetSnapshotPolicy&, const WidgetSnapshotPolicy&) = default;
};

}  // namespace zentrol

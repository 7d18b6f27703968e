#include "core/widget/WidgetSnapshotPolicy.h"

namespace zentrol {
namespace {

// The same key again within eight minutes; a clock set back counts as within.
bool unchangedRecently(const std::optional<std::string>& lastKey, const std::optional<Date>& last,
                       const std::string& key, Date now)
{
    return lastKey && *lastKey == key && last && now - *last < WidgetSnapshotPolicy::unchangedInterval;
}

}  // namespace

bool WidgetSnapshotPolicy::isWriteDue(Date now) const
{
    return !lastWrite || now - *lastWrite >= writeInterval || now < *lastWrite;
}

bool WidgetSnapshotPolicy::shouldWrite(const ZentrolWidgetSnapshot& snapshot, Date now)
{
    if (!isWriteDue(now)) return false;
    std::string key = snapshot.displayKey();
    if (unchangedRecently(lastWrittenKey, lastWrite, key, now)) return false;
    lastWrite = now;
    lastWrittenKey = std::move(key);
    return true;
}

bool WidgetSnapshotPolicy::shouldReload(const std::string& key, Date now)
{
    if (lastReload && now - *lastReload < reloadInterval && !(now < *lastReload)) return false;
    if (unchangedRecently(lastReloadedKey, lastReload, key, now)) return false;
    lastReload = now;
    lastReloadedKey = key;
    return true;
}

}  // namespace zentrol

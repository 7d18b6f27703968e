#pragma once

#include <QIcon>

#include <optional>
#include <string>
#include <unordered_map>

#include "core/process/ProcessRow.h"

namespace zentrol {

class DesktopEntries;
struct RunningApplication;

// The small icon beside a process: its application's desktop-entry icon
// from the icon theme, else the generic executable icon. Icons are cached by
// desktop entry (emptied at 500); theme icons load their pixels only when
// painted, so a lookup never blocks the list. GUI thread only.
class IconProvider {
public:
    static constexpr size_t cacheLimit = 500;

    static IconProvider& shared();

    // `app` is the running application of the process or its group, if any.
    QIcon icon(const ProcessRow& row, const RunningApplication* app, const DesktopEntries* entries);
    QIcon genericExecutable();
    size_t cachedCount() const { return byEntry_.size(); }
    // The entry whose icon stands for the row, if any.
    static std::optional<std::string> entryID(const ProcessRow& row, const RunningApplication* app,
                                              const DesktopEntries* entries);

private:
    std::unordered_map<std::string, QIcon> byEntry_;
    std::optional<QIcon> generic_;
};

}  // namespace zentrol

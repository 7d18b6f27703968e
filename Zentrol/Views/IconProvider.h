#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

#include <optional>
#include <string>
#include <unordered_map>

#include "core/process/ProcessRow.h"

class QPainter;

namespace zentrol {

class DesktopEntries;
class ProcessMonitor;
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
    // The icon of a pid the monitor holds a row for (with its running
    // application, if any); none without a row.
    std::optional<QIcon> icon(const ProcessMonitor& monitor, int32_t pid);

    // A terminal window in `color`: what stands in where the icon theme has
    // no icon.
    static void paintStandIn(QPainter& painter, const QRectF& box, const QColor& color);
    // The icon in `box`, or the stand-in when the icon is empty.
    static void paint(QPainter& painter, const QIcon& icon, const QRectF& box, const QColor& standInColor);

private:
    std::unordered_map<std::string, QIcon> byEntry_;
    std::optional<QIcon> generic_;
};

}  // namespace zentrol

#pragma once

#include <QImage>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "Zentrol/Overview/OverviewStyle.h"
#include "core/status/ShareCardContent.h"

class QAction;
class QMenu;

namespace zentrol {

class ProcessMonitor;
class SettingsStore;
struct OverviewContext;
struct TimelineState;

// What the share card shows of the app's state: the live one, or the
// replayed moment's.
struct ShareCardSource {
    static ShareCardContent content(const ProcessMonitor& monitor, const TimelineState& state);
    // "<chip> · 16 GB", or the memory alone without a chip name.
    static std::string machineLine();
    static std::string machineLine(uint64_t memoryBytes, const std::optional<std::string>& chip);
    // At most five, busiest first, bars scaled to the busiest.
    static std::vector<ShareCardApp> apps(const ProcessMonitor& monitor, const TimelineState& state);
    // The larger of the thermal level and the health level (normal 0, elevated 1, critical 2).
    static ThermalLevel cardThermal(ThermalLevel base, StatusLevel level);
    // The processor's name ("model name" of /proc/cpuinfo), read once.
    static const std::optional<std::string>& cpuBrandString();
};

// Draws the 1200 × 630-pt card.
void paintShareCard(QPainter& painter, const ShareCardContent& content, ShareCardBackground background,
                    const HudTheme& theme);

// Renders, encodes, saves and copies the card.
struct ShareCardExport {
    static ShareCardBackground storedBackground(const SettingsStore& settings);
    // The card's own colours: dark or light, or the app's appearance when transparent.
    static HudTheme theme(ShareCardBackground background, bool appIsDark);
    // 2400 × 1260 px recorded as 1200 × 630 pt (144 ppi); opaque unless transparent.
    static QImage image(const ShareCardContent& content, ShareCardBackground background, bool appIsDark);
    static std::optional<QByteArray> pngData(const QImage& image);
    // "Zentrol 2025-03-05 at 09.07.png" in the local time zone.
    static std::string defaultFileName(Date date);
    // Writes atomically (nothing partial is left); the error sentence, or none.
    static std::optional<std::string> write(const QByteArray& png, const QString& path);

    // The two actions: a save panel (opened on its own; returns at once) or
    // the clipboard. Failures are shown to the user.
    static void save(OverviewContext& context, QWidget* parent);
    static void copy(OverviewContext& context);
};

// The share button with its menu: Save Image…, Copy Image and the background.
class ShareCardMenu : public HudButton {
    Q_OBJECT
public:
    ShareCardMenu(OverviewContext& context, QWidget* parent = nullptr);
    QMenu* buildMenu(QWidget* parent);

private:
    OverviewContext& context_;
};

// The File menu's "Export Snapshot Image…", enabled from the first sample on.
QAction* exportSnapshotImageAction(OverviewContext& context, QWidget* parent);

}  // namespace zentrol

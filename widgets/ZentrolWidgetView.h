#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "widgets/SnapshotProvider.h"
#include "widgets/WidgetTheme.h"

class QPainter;

namespace zentrol::widgets {

// The sizes a widget comes in. Anything other than the three is drawn with
// the medium layout.
enum class WidgetFamily { small, medium, large, extraLarge };

std::string_view rawValue(WidgetFamily family);
std::optional<WidgetFamily> widgetFamily(std::string_view raw);

// A tappable part of a rendering and the `zentrol:` link it opens.
struct WidgetLinkArea {
    QRectF rect;
    std::string url;
};

// Where taps go in one rendering: the tiles' own links, else the widget's.
struct WidgetRendering {
    std::vector<WidgetLinkArea> links;
    std::string tapURL;

    std::string linkAt(const QPointF& point) const;
};

// One timeline entry drawn for a family and theme: the empty state while the
// snapshot has no metrics, otherwise the family's layout, dimmed to 60 %
// once the snapshot is stale at the entry's date.
class ZentrolWidgetView {
public:
    // The widget's size in points and the inset of its content.
    static QSizeF size(WidgetFamily family);
    static constexpr qreal contentMargin = 16;
    static constexpr qreal cornerRadius = 22;

    ZentrolWidgetView(SnapshotEntry entry, WidgetFamily family, WidgetTheme theme);

    // Paints the whole widget, container background included, with its top
    // left corner at the painter's origin.
    WidgetRendering paint(QPainter& painter) const;
    // The widget as an image at `scale` device pixels per point, transparent
    // outside its rounded corners.
    QImage image(qreal scale) const;
    // Where a tap at `point` goes, without painting.
    WidgetRendering layout() const;

    // The tile name a metric's tag links to: "CPU" cpu, "MEM" memory, "DISK"
    // disk, "NET" network, "GPU" gpu, anything else thermal.
    static std::string tile(std::string_view tag);
    // An app's share as "%.1f%%" with a point: "612.0%", "0.0%".
    static std::string percentText(double cpuPercent);

    const SnapshotEntry& entry() const { return entry_; }
    WidgetFamily family() const { return family_; }
    const WidgetTheme& theme() const { return theme_; }

private:
    WidgetRendering draw(QPainter* painter) const;

    SnapshotEntry entry_;
    WidgetFamily family_;
    WidgetTheme theme_;
};

}  // namespace zentrol::widgets

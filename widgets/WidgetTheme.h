#pragma once

#include <QColor>

#include <cstdint>

namespace zentrol::widgets {

// The widget's fixed colours for one rendering: light or dark, standard or
// increased contrast. The widget draws with these and no adaptive colours.
struct WidgetTheme {
    bool dark = false;
    bool highContrast = false;

    // The container behind everything.
    QColor background() const;
    // Texts at level 0, tile values, app names.
    QColor primary() const;
    // Labels, details, percentages, the empty-state message.
    QColor secondary() const;
    // Level-0 meters and the CPU curve.
    QColor accent() const;
    // Meter tracks and the curve's baseline.
    QColor track() const;
    // Elevated (1) amber, critical (2) red, anything else green.
    QColor statusColor(int64_t level) const;
    // The curve's area: accent at 0.14 light, 0.22 dark (0.22 / 0.32 with
    // increased contrast).
    double curveAreaOpacity() const;

    friend bool operator==(const WidgetTheme&, const WidgetTheme&) = default;
};

}  // namespace zentrol::widgets

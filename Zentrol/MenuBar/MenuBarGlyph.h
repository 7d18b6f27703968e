#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

#include "core/status/MenuBarReading.h"

class QPainter;

namespace zentrol {

// One drawn menu-bar image. A template image is drawn in black and takes
// the panel's own text colour when shown (MenuBarImage::tinted); a tinted
// one keeps its level colour.
struct MenuBarImage {
    QImage image;   // at the pixel ratio it was drawn for
    QSizeF size;    // in points
    bool isTemplate = true;
    // The level colour a non-template image is drawn in, where it is drawn in one.
    std::optional<QColor> levelColor;

    // The image with every mark recoloured to `color`, alpha kept; a non-template image unchanged.
    QImage tinted(const QColor& color) const;
    // The image with every mark recoloured to `color`, alpha kept.
    QImage recoloured(const QColor& color) const;
};

// The small images of the menu-bar items: a metric in one of its styles,
// the compact dashboard (the mascot with CPU and memory beside it) and the
// mascot alone. Lengths are points; y grows downwards.
namespace MenuBarGlyph {

struct CompactMetrics {
    QFont labelFont;
    QFont valueFont;
    double labelWidth = 0;
    double valueWidth = 0;
};

std::optional<QColor> levelColor(StatusLevel level, MenuBarPalette palette);

MenuBarImage image(MenuBarMetric metric, const MenuBarReading& reading, MenuBarItemStyle style,
                   MenuBarPalette palette, const MenuBarDrawOptions& options, qreal devicePixelRatio = 1,
                   int64_t chartCapacity = 60);
MenuBarImage compactImage(std::optional<int> cpu, std::optional<int> memory, ThermalLevel thermal,
                          const MenuBarDrawOptions& options, bool increaseContrast, qreal devicePixelRatio = 1);
// The mascot alone, 20 × 18 points, a template image.
MenuBarImage iconImage(ThermalLevel thermal, qreal devicePixelRatio = 1);

// The number font of the user's choice, `size` in points.
QFont menuBarNumberFont(NumberFontChoice choice, double size, QFont::Weight weight);
QFont labelFont(double size, bool bold);
// Width in points, rounded up to a whole point.
double textWidth(const QString& text, const QFont& font);
double reservedWidth(const QString& key, const std::vector<std::string_view>& samples, const QFont& font,
                     const MenuBarDrawOptions& options);
double valueWidth(const QString& text, const QFont& font, MenuBarMetric metric, const MenuBarDrawOptions& options);
const CompactMetrics& compactMetrics(const MenuBarDrawOptions& options);

}  // namespace MenuBarGlyph

// The mascot: an outline whose eyelids close as the machine gets hotter.
struct Tessel {
    static double lidFraction(ThermalLevel level);
    // Draws the 20 × 18 point picture at the painter's origin, in its pen colour.
    static void draw(QPainter& painter, double lidFraction, const QColor& color);
    static MenuBarImage templateImage(ThermalLevel level, qreal devicePixelRatio = 1);
};

}  // namespace zentrol

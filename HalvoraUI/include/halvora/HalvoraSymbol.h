#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace zentrol {

// The kit's symbol glyphs, drawn from small vector outlines under the
// platform's symbol names ("plus", "gearshape", "checkmark.circle.fill", …).
// `pointSize` is the size of the text the symbol stands in; the glyph is
// centred in `rect`. Unknown names draw nothing.
struct HalvoraSymbol {
    static bool has(const QString& name);
    static void paint(QPainter& painter, const QString& name, const QRectF& rect, qreal pointSize,
                      const QColor& color, bool bold = false);
    // Draws an outline written in the kit's form: SVG elements on a 24-unit
    // grid whose colour reads "C" and stroke width "W".
    static void paintOutline(QPainter& painter, const QString& outline, const QRectF& rect, qreal pointSize,
                             const QColor& color, bool bold = false);
    // The side of the square a symbol of `pointSize` occupies.
    static qreal side(qreal pointSize) { return pointSize * 1.3; }
};

}  // namespace zentrol

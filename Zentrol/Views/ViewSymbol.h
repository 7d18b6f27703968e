#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace zentrol {

// The app's symbol glyphs under the platform's symbol names: the kit's set
// (HalvoraSymbol) plus the ones the app's views add (sections, toolbar,
// status marks, palette verbs). Same metrics as the kit: `pointSize` is the
// size of the text the symbol stands in, centred in `rect`.
struct ViewSymbol {
    static bool has(const QString& name);
    static void paint(QPainter& painter, const QString& name, const QRectF& rect, qreal pointSize, const QColor& color,
                      bool bold = false);
};

}  // namespace zentrol

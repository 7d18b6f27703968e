#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace zentrol {

// Draws a symbol by its platform name: the UI kit's glyph where it has one,
// else the Overview's own outline of it (tile kinds, chevrons, the share
// and play marks). Unknown names draw nothing.
void paintOverviewSymbol(QPainter& painter, const QString& name, const QRectF& rect, qreal pointSize,
                         const QColor& color);

}  // namespace zentrol

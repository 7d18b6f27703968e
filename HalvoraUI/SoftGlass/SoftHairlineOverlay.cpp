#include "halvora/SoftHairlineOverlay.h"

#include <QPainter>
#include <QPen>

namespace zentrol {

namespace {

// Strokes the border of `shape` inside its edge.
void strokeBorder(QPainter& painter, const QRectF& shape, qreal radius, qreal width, const QColor& color)
{
    const qreal half = width / 2;
    QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal r = std::max<qreal>(0, radius - half);
    painter.drawRoundedRect(shape.adjusted(half, half, -half, -half), r, r);
}

}  // namespace

void SoftHairlineOverlay::paint(QPainter& painter, const QRectF& shape, qreal radius, const SoftHairline& hairline)
{
    if (!hairline.inner && !hairline.outer) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (hairline.inner) strokeBorder(painter, shape, radius, hairline.width, hairline.inner->color());
    if (hairline.outer) {
        const qreal w = hairline.width;
        strokeBorder(painter, shape.adjusted(-w, -w, w, w), radius + w, w, hairline.outer->color());
    }
    painter.restore();
}

}  // namespace zentrol

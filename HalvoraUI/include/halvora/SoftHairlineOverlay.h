#pragma once

#include <QRectF>

#include "halvora/SoftSurface.h"

class QPainter;

namespace zentrol {

// The edges of a rounded rectangle: the inner stroke lies wholly inside the
// shape, the outer one in the band just outside it.
struct SoftHairlineOverlay {
    static void paint(QPainter& painter, const QRectF& shape, qreal radius, const SoftHairline& hairline);
};

}  // namespace zentrol

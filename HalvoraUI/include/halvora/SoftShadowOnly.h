#pragma once

#include <QRectF>

#include "halvora/SoftSurface.h"

class QPainter;

namespace zentrol {

// Draws the two black shadow layers of a rounded rectangle (`radius` is its
// corner radius), contact first. With `cutOut` the shape itself is cut away,
// so the shadow does not darken a translucent surface above it.
struct SoftShadowOnly {
    static void paint(QPainter& painter, const QRectF& shape, qreal radius, const SoftShadow& shadow, bool cutOut);
    // One layer alone (also used for single shadows of controls).
    static void paintLayer(QPainter& painter, const QRectF& shape, qreal radius, const SoftShadowLayer& layer);
    // How far the shadow reaches beyond the shape on any side.
    static qreal extent(const SoftShadow& shadow);
    // The cut-out mask's margin beyond the view: |ambient.y| + 3 × radius + 4.
    static qreal maskMargin(const SoftShadow& shadow);
};

}  // namespace zentrol

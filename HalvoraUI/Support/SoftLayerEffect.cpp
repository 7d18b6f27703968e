#include "halvora/SoftLayerEffect.h"

#include <QPainter>
#include <QTransform>
#include <QWidget>

#include <cmath>

#include "halvora/SoftHairlineOverlay.h"
#include "halvora/SoftShadowOnly.h"

namespace zentrol {

SoftLayerEffect* SoftLayerEffect::of(QWidget* widget)
{
    if (auto* existing = qobject_cast<SoftLayerEffect*>(widget->graphicsEffect())) return existing;
    auto* effect = new SoftLayerEffect(widget);
    widget->setGraphicsEffect(effect);
    return effect;
}

void SoftLayerEffect::setSurface(qreal radius, const SoftShadow& shadow, bool cutOut,
                                 const std::optional<SoftRGBA>& outerEdge, qreal outerWidth)
{
    if (radius == radius_ && shadow == shadow_ && cutOut == cutOut_ && outerEdge == outerEdge_ &&
        outerWidth == outerWidth_)
        return;
    radius_ = radius;
    shadow_ = shadow;
    cutOut_ = cutOut;
    outerEdge_ = outerEdge;
    outerWidth_ = outerWidth;
    changed();
}

void SoftLayerEffect::setScale(Source source, qreal scale, QPointF anchor)
{
    auto& slot = scales_[source];
    if (slot.first == scale && slot.second == anchor) return;
    slot = {scale, anchor};
    changed();
}

void SoftLayerEffect::setOpacity(Source source, qreal opacity)
{
    if (opacities_.count(source) && opacities_[source] == opacity) return;
    opacities_[source] = opacity;
    changed();
}

void SoftLayerEffect::setOffsetY(Source source, qreal y)
{
    if (offsets_.count(source) && offsets_[source] == y) return;
    offsets_[source] = y;
    changed();
}

qreal SoftLayerEffect::scale() const
{
    qreal s = 1;
    for (const auto& [source, value] : scales_) s *= value.first;
    return s;
}

qreal SoftLayerEffect::opacity() const
{
    qreal o = 1;
    for (const auto& [source, value] : opacities_) o *= value;
    return o;
}

qreal SoftLayerEffect::offsetY() const
{
    qreal y = 0;
    for (const auto& [source, value] : offsets_) y += value;
    return y;
}

void SoftLayerEffect::changed()
{
    updateBoundingRect();
    update();
}

QRectF SoftLayerEffect::boundingRectFor(const QRectF& rect) const
{
    qreal m = std::ceil(SoftShadowOnly::extent(shadow_)) + (outerEdge_ ? outerWidth_ + 1 : 0);
    const qreal s = scale();
    if (s > 1) m += std::ceil(std::max(rect.width(), rect.height()) * (s - 1)) + 1;
    const qreal y = offsetY();
    return rect.adjusted(-m, -m + std::min<qreal>(0, y), m, m + std::max<qreal>(0, y));
}

void SoftLayerEffect::draw(QPainter* painter)
{
    const qreal alpha = opacity();
    if (alpha <= 0) return;
    const QRectF shape = sourceBoundingRect(Qt::LogicalCoordinates);
    const qreal r = radius_ < 0 ? std::min(shape.width(), shape.height()) / 2 : radius_;

    QTransform transform;
    transform.translate(0, offsetY());
    for (const auto& [source, value] : scales_) {
        if (value.first == 1) continue;
        const QPointF anchor(shape.x() + shape.width() * value.second.x(), shape.y() + shape.height() * value.second.y());
        transform.translate(anchor.x(), anchor.y());
        transform.scale(value.first, value.first);
        transform.translate(-anchor.x(), -anchor.y());
    }

    painter->save();
    painter->setOpacity(painter->opacity() * alpha);
    painter->setTransform(transform, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    SoftShadowOnly::paint(*painter, shape, r, shadow_, cutOut_);
    // Always through a pixmap: drawing the source straight onto the shared
    // device would clash with the painters of nested layers.
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    painter->drawPixmap(offset, pixmap);
    if (outerEdge_) SoftHairlineOverlay::paint(*painter, shape, r, {outerWidth_, std::nullopt, outerEdge_});
    painter->restore();
}

}  // namespace zentrol

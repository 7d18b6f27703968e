#include "halvora/SoftShadowOnly.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace zentrol {

namespace {

// Three box blurs approximate a Gaussian of sigma = radius / 2, the blur a
// shadow radius means on the platform.
void boxBlurAlpha(std::vector<float>& a, int w, int h, int box)
{
    if (box < 1) return;
    std::vector<float> tmp(a.size());
    const float norm = 1.0f / static_cast<float>(2 * box + 1);
    auto pass = [&](bool horizontal) {
        const int lines = horizontal ? h : w;
        const int length = horizontal ? w : h;
        for (int line = 0; line < lines; ++line) {
            auto at = [&](int i) -> float& {
                return horizontal ? a[static_cast<size_t>(line * w + i)] : a[static_cast<size_t>(i * w + line)];
            };
            auto out = [&](int i) -> float& {
                return horizontal ? tmp[static_cast<size_t>(line * w + i)] : tmp[static_cast<size_t>(i * w + line)];
            };
            float sum = 0;
            for (int i = -box; i <= box; ++i) sum += (i >= 0 && i < length) ? at(i) : 0;
            for (int i = 0; i < length; ++i) {
                out(i) = sum * norm;
                const int add = i + box + 1;
                const int sub = i - box;
                if (add < length) sum += at(add);
                if (sub >= 0) sum -= at(sub);
            }
        }
        a.swap(tmp);
    };
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}

QImage blurredShape(QSizeF size, qreal radius, const SoftShadowLayer& layer, int pad)
{
    const QString key = QStringLiteral("%1x%2r%3b%4o%5")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(radius)
                            .arg(layer.radius)
                            .arg(layer.opacity);
    static QCache<QString, QImage> cache(96);
    if (QImage* hit = cache.object(key)) return *hit;

    const int w = static_cast<int>(std::ceil(size.width())) + 2 * pad;
    const int h = static_cast<int>(std::ceil(size.height())) + 2 * pad;
    QImage mask(w, h, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 255));
        p.drawRoundedRect(QRectF(pad, pad, size.width(), size.height()), radius, radius);
    }
    std::vector<float> alpha(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const uchar* line = mask.constScanLine(y);
        for (int x = 0; x < w; ++x) alpha[static_cast<size_t>(y * w + x)] = line[x] / 255.0f;
    }
    const double sigma = layer.radius / 2;
    const int box = static_cast<int>(std::lround(std::sqrt(12 * sigma * sigma / 3 + 1) / 2 - 0.5));
    boxBlurAlpha(alpha, w, h, box);
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = std::clamp(static_cast<int>(std::lround(alpha[static_cast<size_t>(y * w + x)] *
                                                                  layer.opacity * 255)), 0, 255);
            line[x] = qRgba(0, 0, 0, a);
        }
    }
    cache.insert(key, new QImage(out));
    return out;
}

int padFor(const SoftShadowLayer& layer) { return static_cast<int>(std::ceil(layer.radius * 1.5)) + 2; }

}  // namespace

void SoftShadowOnly::paintLayer(QPainter& painter, const QRectF& shape, qreal radius, const SoftShadowLayer& layer)
{
    if (!(layer.opacity > 0) || shape.isEmpty()) return;
    const int pad = padFor(layer);
    const QImage image = blurredShape(shape.size(), radius, layer, pad);
    painter.drawImage(QPointF(shape.x() - pad, shape.y() - pad + layer.y), image);
}

void SoftShadowOnly::paint(QPainter& painter, const QRectF& shape, qreal radius, const SoftShadow& shadow, bool cutOut)
{
    if (!shadow.isVisible()) return;
    if (!cutOut) {
        paintLayer(painter, shape, radius, shadow.contact);
        paintLayer(painter, shape, radius, shadow.ambient);
        return;
    }
    // Draw both layers into one group, then punch the shape out of it, at
    // the device's resolution so the cut follows the fill's own edge. The
    // group depends on the shape's size alone: kept for the next paint.
    const qreal m = std::ceil(std::max(maskMargin(shadow), extent(shadow)));
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QString key = QStringLiteral("%1x%2r%3c%4,%5,%6a%7,%8,%9d%10")
                            .arg(shape.width())
                            .arg(shape.height())
                            .arg(radius)
                            .arg(shadow.contact.opacity)
                            .arg(shadow.contact.radius)
                            .arg(shadow.contact.y)
                            .arg(shadow.ambient.opacity)
                            .arg(shadow.ambient.radius)
                            .arg(shadow.ambient.y)
                            .arg(dpr);
    static QCache<QString, QImage> groups(32 * 1024 * 1024);  // bytes
    if (const QImage* kept = groups.object(key)) {
        painter.drawImage(shape.topLeft() - QPointF(m, m), *kept);
        return;
    }
    const QRectF local(m, m, shape.width(), shape.height());
    auto group = std::make_unique<QImage>((QSizeF(shape.width() + 2 * m, shape.height() + 2 * m) * dpr).toSize(),
                                          QImage::Format_ARGB32_Premultiplied);
    group->setDevicePixelRatio(dpr);
    group->fill(Qt::transparent);
    {
        QPainter p(group.get());
        paintLayer(p, local, radius, shadow.contact);
        paintLayer(p, local, radius, shadow.ambient);
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(local, radius, radius);
    }
    painter.drawImage(shape.topLeft() - QPointF(m, m), *group);
    const auto bytes = group->sizeInBytes();
    if (bytes <= groups.maxCost()) groups.insert(key, group.release(), bytes);
}

qreal SoftShadowOnly::extent(const SoftShadow& shadow)
{
    auto reach = [](const SoftShadowLayer& l) { return l.opacity > 0 ? padFor(l) + std::abs(l.y) : 0.0; };
    return std::max(reach(shadow.contact), reach(shadow.ambient));
}

qreal SoftShadowOnly::maskMargin(const SoftShadow& shadow)
{
    return std::abs(shadow.ambient.y) + 3 * shadow.ambient.radius + 4;
}

}  // namespace zentrol

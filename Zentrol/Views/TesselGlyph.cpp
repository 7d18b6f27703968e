#include "Zentrol/Views/TesselGlyph.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "Zentrol/Views/HUDTheme.h"
#include "Zentrol/Views/Localized.h"
#include "halvora/HalvoraEnvironment.h"

namespace zentrol {

namespace {

QString levelName(ThermalLevel level)
{
    switch (level) {
    case ThermalLevel::nominal: return localized("Nominal");
    case ThermalLevel::fair: return localized("Fair");
    case ThermalLevel::serious: return localized("Serious");
    case ThermalLevel::critical: return localized("Critical");
    }
    return localized("Nominal");
}

QColor faded(QColor c, qreal opacity)
{
    c.setAlphaF(static_cast<float>(c.alphaF() * opacity));
    return c;
}

}  // namespace

TesselGlyph::TesselGlyph(ThermalLevel thermal, qreal size, QWidget* parent)
    : QWidget(parent), thermal_(thermal), size_(size), lid_(lidFraction(thermal))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(localizedFormat("Zentrol — thermal state %1", {levelName(thermal_)}));
    // A critically damped settle of about 0.8 s.
    animation_.setDuration(650);
    animation_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        lid_ = value.toReal();
        update();
    });
}

qreal TesselGlyph::lidFraction(ThermalLevel thermal)
{
    switch (thermal) {
    case ThermalLevel::nominal: return 0;
    case ThermalLevel::fair: return 0.32;
    case ThermalLevel::serious: return 0.55;
    case ThermalLevel::critical: return 0.74;
    }
    return 0;
}

void TesselGlyph::setThermal(ThermalLevel thermal)
{
    if (thermal == thermal_) return;
    thermal_ = thermal;
    setAccessibleName(localizedFormat("Zentrol — thermal state %1", {levelName(thermal_)}));
    animation_.stop();
    if (HalvoraEnvironment::of(this).reduceMotion || !isVisible()) {
        lid_ = lidFraction(thermal);
        update();
        return;
    }
    animation_.setStartValue(lid_);
    animation_.setEndValue(lidFraction(thermal));
    animation_.start();
}

QSize TesselGlyph::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void TesselGlyph::paint(QPainter& painter, const QRectF& rect, qreal lid, const HUDTheme& theme)
{
    const qreal w = rect.width();
    const qreal h = rect.height();
    auto at = [&](qreal x, qreal y) { return QPointF(rect.left() + x * w, rect.top() + y * h); };
    const QColor accent = theme.accent();
    const QColor elevated = theme.elevated();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    QPainterPath head;
    head.moveTo(at(0.14, 0.08));
    head.lineTo(at(0.34, 0.26));
    head.quadTo(at(0.5, 0.2), at(0.66, 0.26));
    head.lineTo(at(0.86, 0.08));
    head.quadTo(at(1.0, 0.3), at(0.92, 0.62));
    head.quadTo(at(0.86, 0.92), at(0.5, 0.98));
    head.quadTo(at(0.14, 0.92), at(0.08, 0.62));
    head.quadTo(at(0, 0.3), at(0.14, 0.08));
    head.closeSubpath();
    painter.setBrush(elevated);
    painter.setPen(QPen(faded(accent, 0.7), 1.2));
    painter.drawPath(head);

    const qreal e = 0.17 * w;
    for (qreal cx : {0.33 * w, 0.67 * w}) {
        const QPointF centre(rect.left() + cx, rect.top() + 0.52 * h);
        const QRectF eye(centre.x() - e, centre.y() - e, 2 * e, 2 * e);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.dark ? QColor(28, 11, 13) : QColor(Qt::white));
        painter.drawEllipse(eye);
        const QRectF pupil(centre.x() - 0.45 * e, centre.y() - 0.45 * e, 0.9 * e, 0.9 * e);
        painter.setBrush(accent);
        painter.drawEllipse(pupil);
        if (theme.dark) {
            painter.setBrush(faded(accent, 0.25));
            painter.drawEllipse(pupil.adjusted(-0.25 * e, -0.25 * e, 0.25 * e, 0.25 * e));
        }
        if (lid > 0.001) {
            painter.save();
            QPainterPath clip;
            clip.addEllipse(eye);
            painter.setClipPath(clip);
            const QRectF cover(eye.left() - 1, eye.top() - 1, eye.width() + 2, eye.height() * lid + 1);
            painter.fillRect(cover, elevated);
            painter.setPen(QPen(faded(accent, 0.8), 1));
            painter.drawLine(QPointF(cover.left(), cover.bottom()), QPointF(cover.right(), cover.bottom()));
            painter.restore();
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(faded(accent, 0.6), 1));
        painter.drawEllipse(eye);
    }

    QPainterPath nose;
    nose.moveTo(at(0.46, 0.7));
    nose.lineTo(at(0.54, 0.7));
    nose.lineTo(at(0.5, 0.8));
    nose.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(faded(accent, 0.85));
    painter.drawPath(nose);
    painter.restore();
}

void TesselGlyph::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const qreal side = std::min<qreal>(size_, std::min(width(), height()));
    const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
    paint(p, square, lid_, HUDTheme::of(this));
}

}  // namespace zentrol

#include "halvora/HalvoraPulseDot.h"

#include <QPainter>
#include <QEasingCurve>
#include <QPointF>

#include <cmath>

#include "halvora/HalvoraEnvironment.h"
#include "halvora/SoftClock.h"

namespace zentrol {

HalvoraPulseDot::HalvoraPulseDot(const QColor& color, qreal size, QWidget* parent)
    : QWidget(parent), color_(color), size_(size)
{
    const int side = static_cast<int>(std::ceil(2 * size));
    setFixedSize(side, side);
    setAccessibleName(QString());
}

QSize HalvoraPulseDot::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(2 * size_));
    return {side, side};
}

void HalvoraPulseDot::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Started once per widget, and never under reduce motion.
    if (on_ || HalvoraEnvironment::of(this).reduceMotion) return;
    on_ = true;
    // One ease-out over 1.4 s, repeated for as long as the dot lives.
    SoftClock::instance().acquire();
    connect(this, &QObject::destroyed, &SoftClock::instance(), [] { SoftClock::instance().release(); });
    const double start = SoftClock::instance().now();
    connect(&SoftClock::instance(), &SoftClock::frame, this, [this, start](double now) {
        static const QEasingCurve easeOut = [] {
            QEasingCurve c(QEasingCurve::BezierSpline);
            c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
            return c;
        }();
        phase_ = easeOut.valueForProgress(std::fmod(now - start, 1.4) / 1.4);
        update();
    });
}

qreal HalvoraPulseDot::haloScale() const
{
    return 0.5 + 0.5 * phase_;
}

qreal HalvoraPulseDot::haloOpacity() const
{
    return 0.9 * (1 - phase_);
}

void HalvoraPulseDot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF centre = QRectF(rect()).center();
    QColor halo = color_;
    halo.setAlphaF(static_cast<float>(color_.alphaF() * 0.35 * haloOpacity()));
    p.setBrush(halo);
    const qreal haloRadius = size_ * haloScale();
    p.drawEllipse(centre, haloRadius, haloRadius);
    p.setBrush(color_);
    p.drawEllipse(centre, size_ / 2, size_ / 2);
}

}  // namespace zentrol

#include "halvora/HalvoraCard.h"

#include <QPainter>

#include <cmath>

#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraFlat.h"
#include "halvora/HalvoraMotion.h"
#include "halvora/SoftLayerEffect.h"

namespace zentrol {

HalvoraCard::HalvoraCard(bool lifts, qreal padding, QWidget* parent) : QWidget(parent), lifts_(lifts)
{
    const int pad = static_cast<int>(std::lround(padding));
    setContentsMargins(pad, pad, pad, pad);
    setAttribute(Qt::WA_Hover);
    connect(&lift_, &SoftAnimatedValue::valueChanged, this,
            [this](double y) { SoftLayerEffect::of(this)->setOffsetY(SoftLayerEffect::Source::lift, -y); });
}

void HalvoraCard::setHovering(bool hovering)
{
    // A card that does not lift never takes the hover state.
    if (!lifts_ || hovering == hovering_) return;
    hovering_ = hovering;
    const auto env = HalvoraEnvironment::of(this);
    const double target = isRaised() && !env.reduceMotion ? 2 : 0;
    if (env.reduceMotion)
        lift_.setValue(target);
    else
        lift_.animateTo(target, SoftMotionCurve::springCurve(HalvoraMotion::quick));
    update();
}

void HalvoraCard::enterEvent(QEnterEvent* event)
{
    setHovering(true);
    QWidget::enterEvent(event);
}

void HalvoraCard::leaveEvent(QEvent* event)
{
    setHovering(false);
    QWidget::leaveEvent(event);
}

QColor HalvoraCard::borderColor() const
{
    const auto env = HalvoraEnvironment::of(this);
    return isRaised() ? HalvoraFlat::strongHairline(env.isDark(), env.increasedContrast)
                      : HalvoraFlat::hairline(env.isDark(), env.increasedContrast);
}

qreal HalvoraCard::borderWidth() const
{
    return HalvoraEnvironment::of(this).increasedContrast ? 1 : HalvoraFlat::hairlineWidth;
}

void HalvoraCard::paintEvent(QPaintEvent*)
{
    const auto env = HalvoraEnvironment::of(this);
    HalvoraFlat::halvoraElevation(this, cornerRadius, env.isDark(), true);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    p.setPen(Qt::NoPen);
    p.setBrush(HalvoraFlat::surface(env.isDark()));
    p.drawRoundedRect(r, cornerRadius, cornerRadius);
    const qreal w = borderWidth();
    p.setPen(QPen(borderColor(), w));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(w / 2, w / 2, -w / 2, -w / 2), cornerRadius - w / 2, cornerRadius - w / 2);
}

}  // namespace zentrol

#include "halvora/SoftButtonBase.h"

#include <QEvent>

#include "halvora/SoftLayerEffect.h"

namespace zentrol {

SoftButtonBase::SoftButtonBase(QWidget* parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::ArrowCursor);
    connect(&hover_, &SoftAnimatedValue::valueChanged, this, [this] { update(); });
    connect(&press_, &SoftAnimatedValue::valueChanged, this,
            [this](double s) { SoftLayerEffect::of(this)->setScale(SoftLayerEffect::Source::press, s); });
    connect(this, &QAbstractButton::pressed, this, &SoftButtonBase::updatePress);
    connect(this, &QAbstractButton::released, this, &SoftButtonBase::updatePress);
    HalvoraFocusRing::attach(this, [this] { return focusShape(); });
}

void SoftButtonBase::setPointerInside(bool inside)
{
    if (inside == pointerInside_) return;
    pointerInside_ = inside;
    updateHover();
}

void SoftButtonBase::enterEvent(QEnterEvent* event)
{
    setPointerInside(true);
    QAbstractButton::enterEvent(event);
}

void SoftButtonBase::leaveEvent(QEvent* event)
{
    setPointerInside(false);
    QAbstractButton::leaveEvent(event);
}

void SoftButtonBase::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) updateHover();
    QAbstractButton::changeEvent(event);
}

void SoftButtonBase::updateHover()
{
    const double target = hovered() ? 1 : 0;
    if (const auto curve = hoverCurve(environment()))
        hover_.animateTo(target, *curve);
    else
        hover_.setValue(target);
    update();
}

void SoftButtonBase::updatePress()
{
    const auto env = environment();
    const bool pressing = isDown();
    const double target = pressing ? pressedScale(env) : 1;
    if (const auto curve = pressCurve(pressing, env))
        press_.animateTo(target, *curve);
    else
        press_.setValue(target);
    update();
}

qreal SoftButtonBase::pressedScale(const HalvoraEnvironment& env) const
{
    return SoftGlass::Motion::pressScaleFor(env.reduceMotion);
}

std::optional<SoftMotionCurve> SoftButtonBase::pressCurve(bool pressing, const HalvoraEnvironment& env) const
{
    return softMotionCurve(pressing || env.reduceMotion ? SoftMotionRole::press : SoftMotionRole::hover, env.reduceMotion);
}

std::optional<SoftMotionCurve> SoftButtonBase::hoverCurve(const HalvoraEnvironment&) const
{
    return SoftMotionCurve::easeOut(SoftGlass::Motion::pressDuration);
}

QColor SoftButtonBase::mix(const QColor& from, const QColor& to, qreal t)
{
    if (t <= 0) return from;
    if (t >= 1) return to;
    auto lerp = [t](float a, float b) { return static_cast<float>(a + (b - a) * t); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

}  // namespace zentrol

#include "halvora/SoftHover.h"

#include <QEvent>
#include <QPainter>

#include "halvora/HalvoraEnvironment.h"
#include "halvora/SoftLayerEffect.h"
#include "halvora/SoftSurface.h"

namespace zentrol {

SoftHover::SoftHover(QWidget* widget, SoftHoverEffect effect, bool enabled)
    : QObject(widget), widget_(widget), effect_(effect), enabled_(enabled)
{
    widget->setAttribute(Qt::WA_Hover);
    widget->installEventFilter(this);
    connect(&active_, &SoftAnimatedValue::valueChanged, this, &SoftHover::apply);
}

void SoftHover::setEnabled(bool enabled)
{
    if (enabled == enabled_) return;
    enabled_ = enabled;
    update();
}

void SoftHover::setHovering(bool hovering)
{
    if (hovering == hovering_) return;
    hovering_ = hovering;
    update();
}

qreal SoftHover::currentScale() const
{
    if (!effect_.lifts() || !widget_) return 1;
    const qreal full = SoftGlass::Motion::hoverScale(effect_.scale, HalvoraEnvironment::of(widget_).reduceMotion);
    return 1 + (full - 1) * active_.value();
}

QColor SoftHover::fillColor() const
{
    const auto env = HalvoraEnvironment::of(widget_);
    return SoftGlass::Palette::fill(SoftFillRole::hover, env.isDark(), env.increasedContrast);
}

void SoftHover::update()
{
    if (!widget_) return;
    const auto env = HalvoraEnvironment::of(widget_);
    active_.animateTo(isActive() ? 1 : 0, softMotionCurve(SoftMotionRole::hover, env.reduceMotion));
}

void SoftHover::apply()
{
    if (!widget_) return;
    if (effect_.lifts()) SoftLayerEffect::of(widget_)->setScale(SoftLayerEffect::Source::hover, currentScale());
    if (effect_.fills()) widget_->update();
}

bool SoftHover::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget_) {
        switch (event->type()) {
        case QEvent::Enter: setHovering(true); break;
        case QEvent::Leave: setHovering(false); break;
        case QEvent::Paint:
            if (effect_.fills() && active_.value() > 0) {
                QPainter p(widget_);
                p.setRenderHint(QPainter::Antialiasing);
                p.setOpacity(std::min<qreal>(1, active_.value()));
                p.setPen(Qt::NoPen);
                p.setBrush(fillColor());
                p.drawRoundedRect(QRectF(widget_->rect()), effect_.radius, effect_.radius);
            }
            break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

SoftHover* softHover(QWidget* widget, SoftHoverEffect effect, bool enabled)
{
    return widget ? new SoftHover(widget, effect, enabled) : nullptr;
}

}  // namespace zentrol

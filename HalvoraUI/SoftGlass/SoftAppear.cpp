#include "halvora/SoftAppear.h"

#include <QEvent>

#include <algorithm>

#include "halvora/HalvoraEnvironment.h"
#include "halvora/SoftLayerEffect.h"

namespace zentrol {

using Source = SoftLayerEffect::Source;

SoftAppear::SoftAppear(QWidget* widget, double delay, QPointF anchor)
    : QObject(widget), widget_(widget), delay_(delay), anchor_(anchor)
{
    widget->installEventFilter(this);
    connect(&progress_, &SoftAnimatedValue::valueChanged, this, &SoftAppear::apply);
    apply();
}

void SoftAppear::apply()
{
    if (!widget_) return;
    const bool reduce = HalvoraEnvironment::of(widget_).reduceMotion;
    const qreal t = progress_.value();
    const qreal from = SoftGlass::Motion::appearScaleFor(reduce);
    auto* layer = SoftLayerEffect::of(widget_);
    layer->setOpacity(Source::appear, std::clamp<qreal>(t, 0, 1));
    layer->setScale(Source::appear, from + (1 - from) * t, anchor_);
}

bool SoftAppear::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget_ && event->type() == QEvent::Show && !shown_) {
        shown_ = true;
        const bool reduce = HalvoraEnvironment::of(widget_).reduceMotion;
        progress_.animateTo(1, softMotionCurve(SoftMotionRole::appear, reduce), delay_);
    }
    return QObject::eventFilter(watched, event);
}

SoftAppear* softAppear(QWidget* widget, double delay, QPointF anchor)
{
    return widget ? new SoftAppear(widget, delay, anchor) : nullptr;
}

namespace {

// Runs one transition on the widget's layer; the animator removes itself.
void runTransition(QWidget* widget, bool inserting, bool reduceMotion, const SoftMotionCurve& curve)
{
    auto* layer = SoftLayerEffect::of(widget);
    auto* progress = new SoftAnimatedValue(0, widget);
    const qreal endScale = reduceMotion ? 1 : (inserting ? SoftGlass::Motion::appearScale : SoftGlass::Motion::dismissScale);
    QPointer<QWidget> guard(widget);
    auto apply = [guard, layer, inserting, endScale](double t) {
        if (!guard) return;
        const qreal visible = inserting ? t : 1 - t;
        layer->setOpacity(Source::transition, std::clamp<qreal>(visible, 0, 1));
        layer->setScale(Source::transition, inserting ? endScale + (1 - endScale) * t : 1 + (endScale - 1) * t);
    };
    QObject::connect(progress, &SoftAnimatedValue::valueChanged, widget, apply);
    QObject::connect(progress, &SoftAnimatedValue::finished, widget, [guard, progress, inserting, layer] {
        if (guard && !inserting) {
            guard->hide();
            layer->setOpacity(Source::transition, 1);
            layer->setScale(Source::transition, 1);
        }
        progress->deleteLater();
    });
    apply(0);
    if (inserting) widget->show();
    progress->animateTo(1, curve);
}

}  // namespace

void SoftTransition::insert(QWidget* widget, bool reduceMotion, const SoftMotionCurve& curve)
{
    if (widget) runTransition(widget, true, reduceMotion, curve);
}

void SoftTransition::remove(QWidget* widget, bool reduceMotion, const SoftMotionCurve& curve)
{
    if (widget) runTransition(widget, false, reduceMotion, curve);
}

}  // namespace zentrol

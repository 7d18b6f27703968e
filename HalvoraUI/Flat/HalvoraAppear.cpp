#include "halvora/HalvoraAppear.h"

#include <QEvent>

#include <algorithm>

#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraMotion.h"
#include "halvora/SoftLayerEffect.h"

namespace zentrol {

HalvoraAppear::HalvoraAppear(QWidget* widget, int index) : QObject(widget), widget_(widget), index_(index)
{
    widget->installEventFilter(this);
    connect(&progress_, &SoftAnimatedValue::valueChanged, this, &HalvoraAppear::apply);
    apply();
}

double HalvoraAppear::delay(int index) { return std::clamp(index, 0, 12) * 0.04; }

void HalvoraAppear::apply()
{
    if (!widget_) return;
    const bool visible = HalvoraEnvironment::of(widget_).reduceMotion;
    const qreal t = visible ? 1 : progress_.value();
    auto* layer = SoftLayerEffect::of(widget_);
    layer->setOpacity(SoftLayerEffect::Source::appear, std::clamp<qreal>(t, 0, 1));
    layer->setOffsetY(SoftLayerEffect::Source::appear, 10 * (1 - t));
}

bool HalvoraAppear::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget_ && event->type() == QEvent::Show && !shown_) {
        shown_ = true;
        progress_.animateTo(1, SoftMotionCurve::springCurve(HalvoraMotion::smooth), delay(index_));
    }
    return QObject::eventFilter(watched, event);
}

HalvoraAppear* halvoraAppear(QWidget* widget, int index)
{
    return widget ? new HalvoraAppear(widget, index) : nullptr;
}

}  // namespace zentrol

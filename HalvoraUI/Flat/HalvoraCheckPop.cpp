#include "halvora/HalvoraCheckPop.h"

#include <QPainter>

#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraMotion.h"
#include "halvora/HalvoraSymbol.h"

namespace zentrol {

HalvoraCheckPop::HalvoraCheckPop(int trigger, const QColor& color, QWidget* parent)
    : QWidget(parent), trigger_(trigger), color_(color)
{
    setAccessibleName(QString());
    connect(&shownValue_, &SoftAnimatedValue::valueChanged, this, [this] { update(); });
}

void HalvoraCheckPop::setTrigger(int trigger)
{
    if (trigger == trigger_) return;
    trigger_ = trigger;
    setShown(true);
    // Each change schedules its own hide; none is cancelled.
    softAfter(this, holdSeconds, [this] { setShown(false); });
}

void HalvoraCheckPop::setShown(bool shown)
{
    shown_ = shown;
    if (HalvoraEnvironment::of(this).reduceMotion) {
        shownValue_.setValue(shown ? 1 : 0);
        return;
    }
    shownValue_.animateTo(shown ? 1 : 0, SoftMotionCurve::springCurve(shown ? HalvoraMotion::bouncy : HalvoraMotion::smooth));
}

void HalvoraCheckPop::paintEvent(QPaintEvent*)
{
    const qreal t = shownValue_.value();
    if (t <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(std::min<qreal>(1, t));
    const qreal scale = 0.2 + 0.8 * t;
    const QPointF c = QRectF(rect()).center();
    p.translate(c);
    p.scale(scale, scale);
    p.translate(-c);
    HalvoraSymbol::paint(p, QStringLiteral("checkmark.circle.fill"), rect(), 18, color_, true);
}

}  // namespace zentrol

#include "halvora/HalvoraFocusRing.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "halvora/HalvoraEnvironment.h"

namespace zentrol {

namespace {

constexpr const char* ringProperty = "_halvoraFocusRing";

// The window-level layer the ring is painted on: over everything in the
// window, transparent to the pointer, covering the ring's band alone.
class RingLayer : public QWidget {
public:
    explicit RingLayer(QWidget* window) : QWidget(window)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    // Places the layer over `shape` (in window coordinates), clipped to `clip`.
    void place(const HalvoraFocusShape& shape, const QRectF& clip, const QColor& color)
    {
        const qreal margin = HalvoraFocusRing::reach + 1;
        const QRect area = shape.rect.adjusted(-margin, -margin, margin, margin).toAlignedRect();
        const HalvoraFocusShape placed{shape.rect.translated(-area.topLeft()), shape.radius};
        const QRectF clipped = clip.translated(-area.topLeft());
        // The ring is placed again whenever its control paints, and the layer
        // lies over the control: a layer repainted for nothing repaints the
        // control beneath it, which places the ring again, without end.
        const bool changed = placed.rect != shape_.rect || placed.radius != shape_.radius || clipped != clip_ ||
                             color != color_ || geometry() != area || isHidden();
        shape_ = placed;
        clip_ = clipped;
        color_ = color;
        if (geometry() != area) setGeometry(area);
        raise();
        show();
        if (changed) update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setClipRect(clip_);
        HalvoraFocusRing::paint(p, shape_.rect, shape_.radius, color_);
    }

private:
    HalvoraFocusShape shape_;
    QRectF clip_;
    QColor color_;
};

// The part of the window where `widget` can be seen: scroll areas clip what
// they scroll; other containers do not clip the ring.
QRectF visibleArea(const QWidget* widget, const QWidget* window)
{
    QRectF area(QPointF(-1e6, -1e6), QSizeF(2e6, 2e6));
    for (const QWidget* w = widget->parentWidget(); w && w != window; w = w->parentWidget()) {
        const auto* scroll = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
        if (scroll && scroll->viewport() == w) area &= QRectF(QRect(w->mapTo(window, QPoint(0, 0)), w->size()));
    }
    return area;
}

}  // namespace

HalvoraFocusRing::HalvoraFocusRing(QAbstractButton* control, Shape shape)
    : QObject(control), control_(control), button_(control), shape_(std::move(shape))
{
    control->setFocusPolicy(Qt::TabFocus);
    control->setProperty(ringProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    control->installEventFilter(this);
}

HalvoraFocusRing* HalvoraFocusRing::attach(QAbstractButton* control, Shape shape)
{
    return control ? new HalvoraFocusRing(control, std::move(shape)) : nullptr;
}

HalvoraFocusRing* HalvoraFocusRing::attach(QAbstractButton* control, qreal radius)
{
    return attach(control, [control, radius] { return HalvoraFocusShape{QRectF(control->rect()), radius}; });
}

HalvoraFocusRing* HalvoraFocusRing::of(const QWidget* control)
{
    return control ? qobject_cast<HalvoraFocusRing*>(control->property(ringProperty).value<QObject*>()) : nullptr;
}

QColor HalvoraFocusRing::color(const HalvoraEnvironment& env) { return env.tintColor(); }

void HalvoraFocusRing::paint(QPainter& painter, const QRectF& shape, qreal radius, const QColor& color)
{
    if (shape.isEmpty()) return;
    const qreal r = radius < 0 ? std::min(shape.width(), shape.height()) / 2 : radius;
    // The band between `gap` and `reach` outside the edge, filled as one
    // shape so both of its edges are antialiased once.
    QPainterPath outer;
    outer.addRoundedRect(shape.adjusted(-reach, -reach, reach, reach), r + reach, r + reach);
    QPainterPath inner;
    inner.addRoundedRect(shape.adjusted(-gap, -gap, gap, gap), r + gap, r + gap);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(outer.subtracted(inner));
    painter.restore();
}

HalvoraFocusRing::~HalvoraFocusRing() { delete layer_; }

bool HalvoraFocusRing::isShown() const { return layer_ && !layer_->isHidden(); }

void HalvoraFocusRing::sync()
{
    if (!control_) return;
    QWidget* window = control_->window();
    const bool show = keyboard_ && control_->hasFocus() && control_->isVisible() && window != control_;
    watchAncestors(show);
    if (!show) {
        if (layer_) layer_->hide();
        return;
    }
    if (!layer_ || layer_->parentWidget() != window) {
        delete layer_;
        layer_ = new RingLayer(window);
    }
    HalvoraFocusShape shape = shape_();
    shape.rect.translate(control_->mapTo(window, QPoint(0, 0)));
    static_cast<RingLayer*>(layer_.data())
        ->place(shape, visibleArea(control_, window), color(HalvoraEnvironment::of(control_)));
}

void HalvoraFocusRing::watchAncestors(bool watch)
{
    // Only while the ring shows: a move or resize of any container moves it.
    if (watch == !ancestors_.empty()) return;
    for (const auto& w : ancestors_)
        if (w) w->removeEventFilter(this);
    ancestors_.clear();
    if (!watch) return;
    for (QWidget* w = control_->parentWidget(); w; w = w->parentWidget()) {
        w->installEventFilter(this);
        ancestors_.emplace_back(w);
        if (w->isWindow()) break;
    }
}

bool HalvoraFocusRing::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != control_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: sync(); break;
        case QEvent::ParentChange:
            watchAncestors(false);
            sync();
            break;
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Back in a window where it was shown, the ring returns with focus;
        // a window's first focus on opening shows none.
        if (reason != Qt::ActiveWindowFocusReason)
            keyboard_ = reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason;
        sync();
        break;
    }
    case QEvent::FocusOut:
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason) keyboard_ = false;
        sync();
        break;
    case QEvent::ParentChange:
        watchAncestors(false);  // a new line of containers
        sync();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        sync();
        break;
    case QEvent::Paint:
        // The colour follows the environment, whose changes repaint.
        if (isShown()) sync();
        break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!keyboard_) {
            keyboard_ = true;
            sync();
        }
        // Space presses every button already; Return and Enter activate it too.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (!key->isAutoRepeat() && button_->isEnabled()) button_->click();
            return true;
        }
        break;
    }
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace zentrol

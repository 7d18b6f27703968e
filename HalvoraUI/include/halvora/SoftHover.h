#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "halvora/SoftAnimatedValue.h"

namespace zentrol {

// Pointer feedback: a slight lift, a soft rounded fill behind the view, or
// both.
struct SoftHoverEffect {
    enum class Kind { lift, fill, liftAndFill };
    Kind kind = Kind::lift;
    qreal scale = 1.02;
    qreal radius = 0;

    static SoftHoverEffect lift(qreal scale) { return {Kind::lift, scale, 0}; }
    static SoftHoverEffect fill(qreal radius) { return {Kind::fill, 1, radius}; }
    static SoftHoverEffect liftAndFill(qreal scale, qreal radius) { return {Kind::liftAndFill, scale, radius}; }

    bool lifts() const { return kind != Kind::fill; }
    bool fills() const { return kind != Kind::lift; }

    friend bool operator==(const SoftHoverEffect& a, const SoftHoverEffect& b)
    {
        if (a.kind != b.kind) return false;
        switch (a.kind) {
        case Kind::lift: return a.scale == b.scale;
        case Kind::fill: return a.radius == b.radius;
        case Kind::liftAndFill: return a.scale == b.scale && a.radius == b.radius;
        }
        return false;
    }
};

// The hover modifier on one widget. The fill is painted behind the widget's
// own painting, so it shows through widgets that leave their background
// clear. The pointer-inside state is kept even while disabled, so enabling
// the modifier under a resting pointer shows the hover at once.
class SoftHover : public QObject {
    Q_OBJECT
public:
    SoftHover(QWidget* widget, SoftHoverEffect effect, bool enabled);

    const SoftHoverEffect& effect() const { return effect_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isHovering() const { return hovering_; }
    void setHovering(bool hovering);
    bool isActive() const { return hovering_ && enabled_; }

    // Animated 0…1 opacity of the fill, and the current scale.
    qreal fillOpacity() const { return active_.value(); }
    qreal currentScale() const;
    QColor fillColor() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();
    void apply();

    QPointer<QWidget> widget_;
    SoftHoverEffect effect_;
    bool enabled_;
    bool hovering_ = false;
    SoftAnimatedValue active_{0};
};

SoftHover* softHover(QWidget* widget, SoftHoverEffect effect = SoftHoverEffect::lift(1.02), bool enabled = true);

}  // namespace zentrol

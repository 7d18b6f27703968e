#pragma once

#include <QAbstractButton>

#include <optional>

#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraFocusRing.h"
#include "halvora/SoftAnimatedValue.h"

namespace zentrol {

// What the kit's buttons share: the pointer-inside state, an animated hover
// progress for colour changes, the press scale on the widget's layer, and
// keyboard focus with its ring.
class SoftButtonBase : public QAbstractButton {
    Q_OBJECT
public:
    // True while the pointer is over an enabled button.
    bool hovered() const { return pointerInside_ && isEnabled(); }
    // 0 at rest, 1 hovered, animated in between.
    qreal hoverProgress() const { return hover_.value(); }
    qreal currentPressScale() const { return press_.value(); }
    HalvoraEnvironment environment() const { return HalvoraEnvironment::of(this); }

    // Sets the pointer-inside state as the pointer would.
    void setPointerInside(bool inside);

protected:
    explicit SoftButtonBase(QWidget* parent = nullptr);

    // The scale while pressed, and the curves of press and hover changes;
    // no curve changes at once. By default the glass controls' motion: 0.97
    // (1 under reduce motion), pressing eases out, releasing springs back,
    // and hover colours ease out in 0.12 s.
    virtual qreal pressedScale(const HalvoraEnvironment& env) const;
    virtual std::optional<SoftMotionCurve> pressCurve(bool pressing, const HalvoraEnvironment& env) const;
    virtual std::optional<SoftMotionCurve> hoverCurve(const HalvoraEnvironment& env) const;
    // The outline the focus ring follows; by default a capsule.
    virtual HalvoraFocusShape focusShape() const { return {QRectF(rect()), -1}; }

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

    static QColor mix(const QColor& from, const QColor& to, qreal t);

private:
    void updateHover();
    void updatePress();

    bool pointerInside_ = false;
    SoftAnimatedValue hover_{0};
    SoftAnimatedValue press_{1};
};

}  // namespace zentrol

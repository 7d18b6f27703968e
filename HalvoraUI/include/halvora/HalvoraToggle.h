#pragma once

#include "halvora/SoftButtonBase.h"

namespace zentrol {

// A settings row's switch: the label on the leading edge, a sliding switch
// on the trailing edge in the active colour when on. Checkable; Space,
// Return and clicks anywhere on the row flip it.
class HalvoraToggle : public SoftButtonBase {
    Q_OBJECT
public:
    static constexpr qreal trackWidth = 32;
    static constexpr qreal trackHeight = 18;

    explicit HalvoraToggle(const QString& title, QWidget* parent = nullptr);

    // Where the knob is: 0 off … 1 on, animated between.
    qreal knobPosition() const { return knob_.value(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void checkStateSet() override;
    void nextCheckState() override;
    HalvoraFocusShape focusShape() const override;

private:
    QRectF trackRect() const;
    SoftAnimatedValue knob_{0};
};

}  // namespace zentrol

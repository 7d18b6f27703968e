#pragma once

#include "halvora/SoftButtonBase.h"
#include "halvora/SoftSurface.h"

namespace zentrol {

// The flat kit's button: a filled accent button, a quiet neutral one, or a
// quiet one whose red title warns that it deletes something.
class HalvoraButton : public SoftButtonBase {
    Q_OBJECT
public:
    enum class Kind { prominent, quiet, destructive };

    explicit HalvoraButton(const QString& text, Kind kind = Kind::quiet, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    // A symbol of the kit drawn before the title in the title's colour; none by default.
    void setSymbol(const QString& name);
    const QString& symbol() const { return symbol_; }
    static constexpr qreal cornerRadius = 9;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The colours of one state, for painting and for tests.
    struct Look {
        QColor fill;
        // A default QColor is invalid, yet reports alpha 255 and paints
        // black: the unused colours start transparent.
        QColor overlay = Qt::transparent;  // the prominent hover wash
        QColor text;
        QColor border = Qt::transparent;   // none when there is no border
        qreal borderWidth = 0;
        SoftShadow shadow;
        qreal opacity = 1;
    };
    Look look() const;

protected:
    void paintEvent(QPaintEvent*) override;
    qreal pressedScale(const HalvoraEnvironment& env) const override;
    std::optional<SoftMotionCurve> pressCurve(bool, const HalvoraEnvironment& env) const override;
    std::optional<SoftMotionCurve> hoverCurve(const HalvoraEnvironment&) const override { return std::nullopt; }
    HalvoraFocusShape focusShape() const override { return {QRectF(rect()), cornerRadius}; }

private:
    Kind kind_;
    QString symbol_;
};

}  // namespace zentrol

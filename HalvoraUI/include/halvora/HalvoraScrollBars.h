#pragma once

#include <QColor>
#include <QProxyStyle>

class QAbstractScrollArea;

namespace zentrol {

// The kit's scroll bars: thin bars with a rounded handle and no arrows, in a
// strip of their own beside the content (so they never cover what they
// scroll), with a trough while the pointer is over the bar, in the colours
// of the theme and appearance where the bar is drawn. Every other element is
// left to the application's style.
class HalvoraScrollStyle : public QProxyStyle {
    Q_OBJECT
public:
    // The strip a bar covers along the content's edge, and the handle's
    // thickness at rest and under the pointer, in points.
    static constexpr int extent = 12;
    static constexpr qreal handleThickness = 6;
    static constexpr qreal hoveredHandleThickness = 8;
    static constexpr int minimumHandleLength = 28;

    // The one style every themed scroll area shares.
    static HalvoraScrollStyle* shared();

    struct Colors {
        QColor trough;  // transparent at rest
        QColor edge;    // the trough's hairline along the content
        QColor handle;
    };
    // The colours of a bar drawn at `bar`, from the theme's text and
    // separator colours.
    static Colors colors(const QWidget* bar, bool hovered, bool pressed);

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

protected:
    HalvoraScrollStyle();
};

// Gives `area` the kit's scroll bars; any scroll area of the app can take them.
void halvoraScrollBars(QAbstractScrollArea* area);

}  // namespace zentrol

#include "halvora/HalvoraStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleOption>

#include <algorithm>

#include "halvora/HalvoraContrast.h"

namespace zentrol {

namespace {

// The edge of an empty box or ring drawn with `palette`: its text colour, as
// faint as still reads on the window, the field and a menu's fill.
QColor indicatorEdge(const QPalette& palette)
{
    const QColor field = palette.color(QPalette::Base);
    // A menu draws its items on its field colour made a little lighter.
    return HalvoraContrast::atLeast(palette.color(QPalette::Text), 0.35,
                                    {palette.color(QPalette::Window), field, field.lighter(108)},
                                    HalvoraContrast::graphic * HalvoraContrast::thinMargin);
}

}  // namespace

void HalvoraStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    if (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton) {
        HalvoraScrollStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const QPalette& palette = option->palette;
    const bool enabled = option->state & State_Enabled;
    const bool on = option->state & State_On;
    const bool partly = option->state & State_NoChange;
    // Square and centred in the rectangle it is given, on whole points: a
    // 1-point edge half a point off would be spread over two pixels at 1x,
    // each at half its colour.
    const QRect& given = option->rect;
    const int whole = std::min(given.width(), given.height()) - 1;
    const qreal side = whole;
    const QRectF box(given.x() + (given.width() - whole) / 2, given.y() + (given.height() - whole) / 2, side, side);
    const QColor ink = palette.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Text);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!enabled) painter->setOpacity(0.5);
    painter->setPen(QPen(indicatorEdge(palette), 1));
    painter->setBrush(palette.color(QPalette::Base));
    if (element == PE_IndicatorRadioButton) {
        painter->drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
        if (on) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(ink);
            const qreal dot = side * 0.22;
            painter->drawEllipse(box.center(), dot, dot);
        }
    } else {
        const qreal radius = std::max<qreal>(2, side * 0.2);
        painter->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        painter->setPen(QPen(ink, std::max<qreal>(1.5, side / 9), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        if (partly) {
            painter->drawLine(QPointF(box.left() + side * 0.28, box.center().y()),
                              QPointF(box.right() - side * 0.28, box.center().y()));
        } else if (on) {
            QPainterPath tick;
            tick.moveTo(box.left() + side * 0.25, box.top() + side * 0.52);
            tick.lineTo(box.left() + side * 0.43, box.top() + side * 0.70);
            tick.lineTo(box.left() + side * 0.76, box.top() + side * 0.32);
            painter->drawPath(tick);
        }
    }
    painter->restore();
}

namespace {

int styleHolders = 0;
QPointer<QStyle> foundStyle;

}  // namespace

HalvoraStyleHolder::HalvoraStyleHolder()
{
    if (styleHolders++ > 0 || !qApp) return;
    // The style found stays alive to come back: the application deletes only
    // the style it owns when another takes its place.
    foundStyle = QApplication::style();
    if (foundStyle) foundStyle->setParent(nullptr);
    QApplication::setStyle(new HalvoraStyle);
}

HalvoraStyleHolder::~HalvoraStyleHolder()
{
    if (--styleHolders > 0 || !qApp) return;
    if (foundStyle) QApplication::setStyle(foundStyle);
    foundStyle = nullptr;
}

}  // namespace zentrol

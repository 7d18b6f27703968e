#include "halvora/HalvoraScrollBars.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include <algorithm>

#include "halvora/HalvoraThemeColor.h"

namespace zentrol {

namespace {

QColor halvoraScrollBarsWithAlpha(QColor c, qreal factor)
{
    c.setAlphaF(static_cast<float>(c.alphaF() * factor));
    return c;
}

}  // namespace

HalvoraScrollStyle::HalvoraScrollStyle() : QProxyStyle(nullptr) {}

HalvoraScrollStyle* HalvoraScrollStyle::shared()
{
    static HalvoraScrollStyle* style = [] {
        auto* s = new HalvoraScrollStyle;
        s->setParent(qApp);
        return s;
    }();
    return style;
}

HalvoraScrollStyle::Colors HalvoraScrollStyle::colors(const QWidget* bar, bool hovered, bool pressed)
{
    using T = HalvoraThemeColor::Token;
    const QColor text = HalvoraThemeColor::resolve(T::text, bar);
    Colors c;
    const bool active = hovered || pressed;
    c.trough = active ? halvoraScrollBarsWithAlpha(text, 0.06) : QColor(Qt::transparent);
    c.edge = active ? HalvoraThemeColor::resolve(T::separator, bar) : QColor(Qt::transparent);
    c.handle = halvoraScrollBarsWithAlpha(text, pressed ? 0.7 : hovered ? 0.55 : 0.4);
    return c;
}

int HalvoraScrollStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent: return extent;
    case PM_ScrollBarSliderMin: return minimumHandleLength;
    // Beside the content: the viewport gives the bar its strip.
    case PM_ScrollView_ScrollBarOverlap: return 0;
    case PM_ScrollView_ScrollBarSpacing: return 0;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int HalvoraScrollStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                  QStyleHintReturn* returnData) const
{
    switch (hint) {
    case SH_ScrollBar_Transient: return 1;
    case SH_ScrollBar_LeftClickAbsolutePosition: return 0;
    case SH_ScrollView_FrameOnlyAroundContents: return 0;
    default: return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

QRect HalvoraScrollStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                         const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) return QProxyStyle::subControlRect(control, option, sub, widget);
    // No arrow buttons: the groove is the whole bar.
    const QRect r = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? r.width() : r.height();
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    int handle = length;
    if (range > 0) {
        const qint64 page = std::max(1, bar->pageStep);
        handle = static_cast<int>(qint64(length) * page / (range + page));
        handle = std::clamp(handle, std::min(length, minimumHandleLength), length);
    }
    const int position = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - handle,
                                                 bar->upsideDown);
    auto along = [&](int start, int size) {
        return horizontal ? QRect(r.x() + start, r.y(), size, r.height()) : QRect(r.x(), r.y() + start, r.width(), size);
    };
    switch (sub) {
    case SC_ScrollBarGroove: return r;
    case SC_ScrollBarSlider: return along(position, handle);
    case SC_ScrollBarSubPage: return along(0, position);
    case SC_ScrollBarAddPage: return along(position + handle, length - position - handle);
    default: return {};
    }
}

void HalvoraScrollStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                            QPainter* painter, const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const bool hovered = bar->state & State_MouseOver;
    const bool pressed = (bar->state & State_Sunken) && (bar->activeSubControls & SC_ScrollBarSlider);
    const Colors c = colors(widget, hovered, pressed);
    const QRectF r = bar->rect;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    if (c.trough.alpha() > 0) {
        painter->fillRect(r, c.trough);
        // A hairline along the side that faces the content.
        const QRectF edge = horizontal ? QRectF(r.left(), r.top(), r.width(), 1) : QRectF(r.left(), r.top(), 1, r.height());
        painter->fillRect(edge, c.edge);
    }
    if (bar->maximum > bar->minimum) {
        const qreal thickness = hovered || pressed ? hoveredHandleThickness : handleThickness;
        const QRectF slot = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
        // Centred across the strip, 2 points in from its ends.
        const qreal across = horizontal ? r.height() : r.width();
        const qreal inset = (across - thickness) / 2;
        const QRectF handle = horizontal ? slot.adjusted(2, inset, -2, -inset) : slot.adjusted(inset, 2, -inset, -2);
        painter->setBrush(c.handle);
        painter->drawRoundedRect(handle, thickness / 2, thickness / 2);
    }
    painter->restore();
}

void halvoraScrollBars(QAbstractScrollArea* area)
{
    if (!area) return;
    auto* style = HalvoraScrollStyle::shared();
    for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
        bar->setStyle(style);
        bar->setAttribute(Qt::WA_Hover);
    }
    // The area asks its own style whether its bars lie over the content.
    area->setStyle(style);
}

}  // namespace zentrol

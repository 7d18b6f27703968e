#include "Zentrol/DevServices/DevStyle.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraSymbol.h"
#include "Zentrol/Views/HUDTheme.h"
#include "Zentrol/Views/ViewSymbol.h"

namespace zentrol::dev {

QColor color(const QWidget* widget, Token token)
{
    // The views' own colours where the theme sets none, as in every section.
    if (const auto own = HUDTheme::defaultColor(token, isDark(widget)))
        return HalvoraThemeColor::resolve(token, *own, widget);
    return HalvoraThemeColor::resolve(token, widget);
}

bool isDark(const QWidget* widget) { return HalvoraEnvironment::of(widget).isDark(); }

QColor stroke(const QWidget* widget)
{
    QColor c = color(widget, Token::text);
    const bool contrast = HalvoraEnvironment::of(widget).increasedContrast;
    c.setAlphaF(contrast ? 0.35 : (isDark(widget) ? 0.16 : 0.13));
    return c;
}

qreal strokeWidth(const QWidget* widget) { return HalvoraEnvironment::of(widget).increasedContrast ? 1.0 : 0.5; }

QColor normalLevel(const QWidget* widget) { return HUDTheme::of(widget).levelColor(StatusLevel::normal); }
QColor elevatedLevel(const QWidget* widget) { return HUDTheme::of(widget).levelColor(StatusLevel::elevated); }
QColor criticalLevel(const QWidget* widget) { return HUDTheme::of(widget).levelColor(StatusLevel::critical); }

QColor levelText(const QWidget* widget, StatusLevel level)
{
    const HUDTheme theme = HUDTheme::of(widget);
    return theme.levelTextColor(level, theme.surface());
}

QColor accentText(const QWidget* widget, qreal wash)
{
    const HUDTheme theme = HUDTheme::of(widget);
    return wash > 0 ? theme.textOnWash(theme.accent(), wash) : theme.accentText();
}

QFont typeFont(HalvoraType::Style style, bool tabular)
{
    QFont f = HalvoraType::font(style);
    if (tabular) f.setFamily(HalvoraType::tabularFamily());
    return f;
}

QFont sizedFont(qreal pointSize, QFont::Weight weight, bool tabular)
{
    QFont f(tabular ? HalvoraType::tabularFamily() : HalvoraType::uiFamily());
    f.setPointSizeF(pointSize);
    f.setWeight(weight);
    return f;
}

void paintCard(QPainter& p, const QRectF& rect, const QWidget* widget, qreal radius, Token fill)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = strokeWidth(widget);
    const QRectF inner = rect.adjusted(w / 2, w / 2, -w / 2, -w / 2);
    p.setPen(QPen(stroke(widget), w));
    p.setBrush(color(widget, fill));
    p.drawRoundedRect(inner, radius, radius);
    p.restore();
}

QSizeF badgeSize(const QString& text)
{
    const QFontMetricsF m(typeFont(HalvoraType::Style::caption));
    return {m.horizontalAdvance(text) + 10, m.height() + 2};
}

qreal paintBadge(QPainter& p, QPointF topLeft, const QString& text, const QWidget* widget, bool filled,
                 const QColor& textColor)
{
    const QSizeF size = badgeSize(text);
    const QRectF r(topLeft, size);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (filled) {
        p.setPen(Qt::NoPen);
        p.setBrush(color(widget, Token::elevated));
    } else {
        p.setPen(QPen(stroke(widget), 1));
        p.setBrush(Qt::NoBrush);
    }
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), size.height() / 2, size.height() / 2);
    p.setFont(typeFont(HalvoraType::Style::caption));
    p.setPen(textColor);
    p.drawText(r, Qt::AlignCenter, text);
    p.restore();
    return size.width();
}

namespace {

void ring(QPainter& p, QPointF c, qreal r, qreal w)
{
    p.setPen(QPen(p.pen().color(), w));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
}

}  // namespace

void paintSymbol(QPainter& p, const QString& name, const QRectF& rect, qreal pointSize, const QColor& color)
{
    if (ViewSymbol::has(name)) {
        ViewSymbol::paint(p, name, rect, pointSize, color);
        return;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = HalvoraSymbol::side(pointSize);
    const QRectF box(rect.center().x() - s / 2, rect.center().y() - s / 2, s, s);
    const QPointF c = box.center();
    const qreal r = s * 0.42;
    const qreal lw = std::max<qreal>(1.1, s / 12);
    QPen pen(color, lw, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (name == "safari") {
        ring(p, c, r, lw);
        QPainterPath needle;
        needle.moveTo(c + QPointF(r * 0.55, -r * 0.55));
        needle.lineTo(c + QPointF(r * 0.15, r * 0.15));
        needle.lineTo(c + QPointF(-r * 0.55, r * 0.55));
        needle.lineTo(c + QPointF(-r * 0.15, -r * 0.15));
        needle.closeSubpath();
        p.setBrush(color);
        p.drawPath(needle);
    } else if (name == "stop.circle") {
        ring(p, c, r, lw);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(c.x() - r * 0.38, c.y() - r * 0.38, r * 0.76, r * 0.76), 1.5, 1.5);
    } else if (name == "power.circle" || name == "power.circle.fill") {
        const bool fill = name.endsWith(".fill");
        if (fill) {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(c, r, r);
            pen.setColor(Qt::white);
        } else {
            ring(p, c, r, lw);
        }
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const qreal a = r * 0.5;
        p.drawArc(QRectF(c.x() - a, c.y() - a, 2 * a, 2 * a), 120 * 16, 300 * 16);
        p.drawLine(c + QPointF(0, -a * 1.25), c + QPointF(0, -a * 0.15));
    } else if (name == "ellipsis.circle") {
        ring(p, c, r, lw);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (const qreal dx : {-r * 0.45, 0.0, r * 0.45}) p.drawEllipse(c + QPointF(dx, 0), lw * 0.9, lw * 0.9);
    } else if (name == "shippingbox") {
        const QRectF b(c.x() - r, c.y() - r * 0.7, 2 * r, r * 1.6);
        p.drawRoundedRect(b, 1.5, 1.5);
        p.drawLine(QPointF(b.left(), b.top() + r * 0.5), QPointF(b.right(), b.top() + r * 0.5));
        p.drawLine(QPointF(c.x(), b.top()), QPointF(c.x(), b.top() + r * 0.5));
    } else if (name == "folder" || name == "folder.badge.gearshape") {
        QPainterPath f;
        f.moveTo(c.x() - r, c.y() + r * 0.7);
        f.lineTo(c.x() - r, c.y() - r * 0.7);
        f.lineTo(c.x() - r * 0.3, c.y() - r * 0.7);
        f.lineTo(c.x() - r * 0.1, c.y() - r * 0.45);
        f.lineTo(c.x() + r, c.y() - r * 0.45);
        f.lineTo(c.x() + r, c.y() + r * 0.7);
        f.closeSubpath();
        p.drawPath(f);
        if (name != "folder") ring(p, c + QPointF(r * 0.45, r * 0.35), r * 0.28, lw);
    } else if (name == "curlybraces") {
        p.setFont(sizedFont(pointSize * 1.05, QFont::DemiBold));
        p.drawText(box, Qt::AlignCenter, "{ }");
    } else if (name == "chevron.left.forwardslash.chevron.right") {
        p.setFont(sizedFont(pointSize * 0.95, QFont::DemiBold));
        p.drawText(box, Qt::AlignCenter, "</>");
    } else if (name == "diamond") {
        QPolygonF d{c + QPointF(0, -r), c + QPointF(r, 0), c + QPointF(0, r), c + QPointF(-r, 0)};
        p.drawPolygon(d);
    } else if (name == "cylinder.split.1x2") {
        const QRectF top(c.x() - r * 0.8, c.y() - r, r * 1.6, r * 0.6);
        p.drawEllipse(top);
        p.drawLine(QPointF(top.left(), top.center().y()), QPointF(top.left(), c.y() + r * 0.7));
        p.drawLine(QPointF(top.right(), top.center().y()), QPointF(top.right(), c.y() + r * 0.7));
        p.drawArc(QRectF(top.left(), c.y() + r * 0.4, top.width(), r * 0.6), 180 * 16, 180 * 16);
        p.drawArc(QRectF(top.left(), c.y() - r * 0.2, top.width(), r * 0.6), 180 * 16, 180 * 16);
    } else if (name == "arrow.clockwise") {
        p.drawArc(QRectF(c.x() - r * 0.8, c.y() - r * 0.8, r * 1.6, r * 1.6), 60 * 16, 290 * 16);
        const QPointF tip = c + QPointF(r * 0.4, -r * 0.7);
        p.drawLine(tip, tip + QPointF(-r * 0.45, -r * 0.2));
        p.drawLine(tip, tip + QPointF(-r * 0.1, r * 0.45));
    } else {
        // hammer, cup, globe, server.rack: a neutral rounded square keeps the row aligned.
        p.drawRoundedRect(QRectF(c.x() - r * 0.8, c.y() - r * 0.8, r * 1.6, r * 1.6), 2.5, 2.5);
        p.drawLine(c + QPointF(-r * 0.4, 0), c + QPointF(r * 0.4, 0));
    }
    p.restore();
}

QFont specFont(qreal size, HalvoraFontWeight weight, qreal lineHeight)
{
    HalvoraTypeSpec spec;
    spec.size = size;
    spec.weight = weight;
    spec.lineHeight = lineHeight;
    return spec.font();
}

bool answerToolTip(QWidget* widget, QEvent* event, const std::function<QString(QPoint)>& tipAt)
{
    if (event->type() != QEvent::ToolTip) return false;
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = tipAt(help->pos());
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, widget);
    return true;
}

QString elide(const QFont& f, const QString& text, qreal width, Qt::TextElideMode mode)
{
    return QFontMetricsF(f).elidedText(text, mode, std::max<qreal>(0, width));
}

qreal textWidth(const QFont& f, const QString& text) { return QFontMetricsF(f).horizontalAdvance(text); }

}  // namespace zentrol::dev

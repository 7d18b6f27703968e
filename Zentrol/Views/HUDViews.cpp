#include "Zentrol/Views/HUDViews.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "Zentrol/Views/Localized.h"
#include "Zentrol/Views/ViewSymbol.h"
#include "core/status/ChartGeometry.h"

namespace zentrol {

namespace {

QString lookedUp(const QString& text) { return localized(text.toStdString()); }

QSize textSize(const QFont& font, const QString& text)
{
    const QFontMetricsF metrics(font);
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text))), static_cast<int>(std::ceil(metrics.height()))};
}

void drawOneLine(QPainter& p, const QRect& rect, const QFont& font, const QColor& color, const QString& text)
{
    p.setFont(font);
    p.setPen(color);
    const QFontMetricsF metrics(font);
    p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(text, Qt::ElideRight, rect.width() + 0.5));
}

QPainterPath linePath(const std::vector<ChartPoint>& points, qreal width)
{
    QPainterPath path;
    if (points.empty()) return path;
    path.moveTo(points.front().x, points.front().y);
    if (points.size() == 1) {
        path.lineTo(width, points.front().y);
        return path;
    }
    for (const ChartCurve& c : ChartGeometry::smoothCurve(points, 0.5))
        path.cubicTo(c.control1.x, c.control1.y, c.control2.x, c.control2.y, c.to.x, c.to.y);
    return path;
}

}  // namespace

// --- HUDNumber ---------------------------------------------------------------------

HUDNumber::HUDNumber(const QString& text, HalvoraType::Style style, QWidget* parent)
    : QWidget(parent), text_(text), style_(style)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void HUDNumber::setText(const QString& text)
{
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void HUDNumber::setStyle(HalvoraType::Style style, std::optional<HalvoraFontWeight> weight)
{
    style_ = style;
    weight_ = weight;
    updateGeometry();
    update();
}

void HUDNumber::setNumeralSize(std::optional<qreal> size)
{
    numeralSize_ = size;
    updateGeometry();
    update();
}

void HUDNumber::setColor(std::optional<QColor> color)
{
    color_ = color;
    update();
}

QFont HUDNumber::currentFont() const
{
    const HUDTheme theme = HUDTheme::of(this);
    if (numeralSize_) return theme.numberFont(*numeralSize_, HalvoraFontWeight::semibold);
    return theme.numberFont(style_, weight_);
}

QColor HUDNumber::currentColor() const { return color_.value_or(HUDTheme::of(this).text()); }

QSize HUDNumber::sizeHint() const { return textSize(currentFont(), lookedUp(text_)); }

void HUDNumber::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawOneLine(p, rect(), currentFont(), currentColor(), lookedUp(text_));
}

void HUDNumber::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) updateGeometry();
}

// --- HUDLabel ----------------------------------------------------------------------

HUDLabel::HUDLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void HUDLabel::setText(const QString& text)
{
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void HUDLabel::setColor(std::optional<QColor> color)
{
    color_ = color;
    update();
}

QSize HUDLabel::sizeHint() const { return textSize(HalvoraType::spec(HalvoraType::Style::sectionLabel).font(1), lookedUp(text_)); }

void HUDLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor color = color_.value_or(HUDTheme::of(this).textSecondary());
    drawOneLine(p, rect(), HalvoraType::spec(HalvoraType::Style::sectionLabel).font(1), color, lookedUp(text_));
}

// --- HUDStatusMark -----------------------------------------------------------------

HUDStatusMark::HUDStatusMark(StatusLevel level, qreal size, QWidget* parent) : QWidget(parent), level_(level), size_(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(localized(label(level_)));
}

void HUDStatusMark::setLevel(StatusLevel level)
{
    if (level == level_) return;
    level_ = level;
    setAccessibleName(localized(label(level_)));
    update();
}

QString HUDStatusMark::symbolName(StatusLevel level)
{
    switch (level) {
    case StatusLevel::normal: return QStringLiteral("circle.fill");
    case StatusLevel::elevated: return QStringLiteral("triangle.fill");
    case StatusLevel::critical: return QStringLiteral("exclamationmark.octagon.fill");
    }
    return QStringLiteral("circle.fill");
}

void HUDStatusMark::paint(QPainter& painter, const QRectF& rect, StatusLevel level, qreal size, const HUDTheme& theme)
{
    // A symbol of `size` points in a bold font: the glyph's outline is drawn
    // a little larger than the text size so the shape reads at 6 points.
    ViewSymbol::paint(painter, symbolName(level), rect, size * 1.25, theme.levelColor(level), true);
}

QSize HUDStatusMark::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(size_ * 1.7));
    return {side, side};
}

void HUDStatusMark::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, QRectF(rect()), level_, size_, HUDTheme::of(this));
}

// --- HUDPanel ----------------------------------------------------------------------

HUDPanel::HUDPanel(bool elevated, qreal cornerRadius, QWidget* parent)
    : QWidget(parent), elevated_(elevated), radius_(cornerRadius)
{
}

void HUDPanel::paint(QPainter& painter, const QRectF& rect, const HUDTheme& theme, bool elevated, qreal cornerRadius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(elevated ? theme.elevated() : theme.surface());
    painter.drawRoundedRect(rect, cornerRadius, cornerRadius);
    const qreal line = theme.hairline();
    QPen pen(theme.stroke(), line, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF inside = rect.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    const qreal r = std::max<qreal>(0, cornerRadius - line / 2);
    painter.drawRoundedRect(inside, r, r);
    painter.restore();
}

void HUDPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(rect()), HUDTheme::of(this), elevated_, radius_);
}

// --- HUDAreaChart ------------------------------------------------------------------

HUDAreaChart::HUDAreaChart(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HUDAreaChart::setSeries(Series series)
{
    series_ = std::move(series);
    update();
}

double HUDAreaChart::top(const Series& series)
{
    if (series.maxValue) return std::max(*series.maxValue, 1e-12);
    auto largest = [](const std::vector<double>& values) {
        double m = 0;
        for (double v : values)
            if (std::isfinite(v)) m = std::max(m, v);
        return m;
    };
    const double m1 = largest(series.values);
    const double m2 = series.secondary ? largest(*series.secondary) : 0;
    return ChartGeometry::niceCeiling(std::max(m1, m2), std::max(series.floor, 1e-9));
}

void HUDAreaChart::paint(QPainter& painter, const QRectF& rect, const Series& series, const HUDTheme& theme)
{
    const qreal w = rect.width();
    const qreal h = rect.height();
    const double scaleTop = top(series);
    painter.save();
    painter.translate(rect.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    if (series.showsBaseline) {
        painter.setPen(QPen(theme.faintFill(), 1));
        painter.drawLine(QPointF(0, h - 0.5), QPointF(w, h - 0.5));
    }
    const QColor color = series.color.value_or(theme.seriesColor(false));
    const std::vector<ChartPoint> points =
        ChartGeometry::points(series.values, series.capacity, w, h, scaleTop, series.lineWidth);
    QPen linePen(color, series.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    linePen.setMiterLimit(10);
    if (!points.empty()) {
        const QPainterPath line = linePath(points, w);
        QPainterPath fill = line;
        fill.lineTo(points.back().x, h);
        fill.lineTo(points.front().x, h);
        fill.closeSubpath();
        QLinearGradient gradient(0, 0, 0, h);
        QColor topColor = color;
        topColor.setAlphaF(static_cast<float>(color.alphaF() * (theme.dark ? 0.42 : 0.30)));
        QColor bottomColor = color;
        bottomColor.setAlphaF(static_cast<float>(color.alphaF() * 0.02));
        gradient.setColorAt(0, topColor);
        gradient.setColorAt(1, bottomColor);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawPath(fill);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(linePen);
        painter.drawPath(line);
    }
    if (series.secondary) {
        const std::vector<ChartPoint> second =
            ChartGeometry::points(*series.secondary, series.capacity, w, h, scaleTop, series.lineWidth);
        if (!second.empty()) {
            linePen.setColor(series.secondaryColor.value_or(theme.seriesColor(true)));
            painter.setBrush(Qt::NoBrush);
            painter.setPen(linePen);
            painter.drawPath(linePath(second, w));
        }
    }
    painter.restore();
}

void HUDAreaChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QRectF(rect()), series_, HUDTheme::of(this));
}

}  // namespace zentrol

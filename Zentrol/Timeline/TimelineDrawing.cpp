#include "Zentrol/Timeline/TimelineDrawing.h"

#include <QDateTime>
#include <QLocale>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "Zentrol/Live/TimelineModel.h"
#include "Zentrol/Timeline/TimelineRangeModel.h"
#include "halvora/HalvoraEnvironment.h"

namespace zentrol::TimelineDrawing {

QColor color(HalvoraThemeColor::Token token, const QWidget* widget) { return HalvoraThemeColor::resolve(token, widget); }

bool isDark(const QWidget* widget) { return HalvoraEnvironment::of(widget).isDark(); }

bool increasedContrast(const QWidget* widget) { return HalvoraEnvironment::of(widget).increasedContrast; }

QColor levelColor(Level level, const QWidget* widget)
{
    const bool dark = isDark(widget);
    switch (level) {
    case Level::normal: return dark ? QColor(0x32, 0xD7, 0x4B) : QColor(0x24, 0x9A, 0x3E);
    case Level::elevated: return dark ? QColor(0xFF, 0xA6, 0x1A) : QColor(0xD9, 0x7A, 0x00);
    case Level::critical: return dark ? QColor(0xFF, 0x5A, 0x4F) : QColor(0xD3, 0x2F, 0x2F);
    }
    return QColor();
}

QColor seriesColor(bool secondary, const QWidget* widget)
{
    if (!secondary) return color(HalvoraThemeColor::Token::accent, widget);
    return isDark(widget) ? QColor(0x5A, 0xC8, 0xD8) : QColor(0x12, 0x8C, 0x9E);
}

qreal strokeWidth(const QWidget* widget) { return increasedContrast(widget) ? 1.0 : 0.5; }

void paintCard(QPainter& p, const QRectF& rect, qreal radius, const QWidget* widget, HalvoraThemeColor::Token fill)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = strokeWidth(widget);
    const QRectF inner = rect.adjusted(w / 2, w / 2, -w / 2, -w / 2);
    p.setBrush(color(fill, widget));
    p.setPen(QPen(color(HalvoraThemeColor::Token::separator, widget), w));
    p.drawRoundedRect(inner, radius, radius);
    p.restore();
}

namespace {
QDateTime local(Date date)
{
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(date.timeIntervalSince1970() * 1000)));
}
}  // namespace

QString abbreviatedDate(Date date) { return QLocale().toString(local(date).date(), QStringLiteral("MMM d, yyyy")); }
QString shortTime(Date date) { return QLocale().toString(local(date).time(), QStringLiteral("HH:mm")); }
QString standardTime(Date date) { return QLocale().toString(local(date).time(), QStringLiteral("HH:mm:ss")); }
bool sameDay(Date a, Date b) { return local(a).date() == local(b).date(); }

QString zoomLabel(TimelineZoom zoom)
{
    const auto text = label(zoom);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

double niceCeiling(double value)
{
    if (!(value > 0) || !std::isfinite(value)) return 1;
    const double magnitude = std::pow(10.0, std::floor(std::log10(value)));
    for (double step : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (step * magnitude >= value) return step * magnitude;
    return 10 * magnitude;
}

double AreaChart::scale() const
{
    if (maxValue) return *maxValue;
    double peak = floor;
    for (double v : values)
        if (std::isfinite(v)) peak = std::max(peak, v);
    for (double v : secondary)
        if (std::isfinite(v)) peak = std::max(peak, v);
    return niceCeiling(peak);
}

void AreaChart::paint(QPainter& p, const QRectF& rect) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect.adjusted(0, insetY, 0, -insetY);
    const double top = scale() > 0 ? scale() : 1;
    auto draw = [&](const std::vector<double>& series, const QColor& c) {
        if (series.size() < 2) return;
        QPainterPath line;
        const double step = area.width() / static_cast<double>(series.size() - 1);
        for (size_t i = 0; i < series.size(); ++i) {
            const double v = std::isfinite(series[i]) ? std::clamp(series[i], 0.0, top) : 0;
            const QPointF point(area.left() + step * static_cast<double>(i), area.bottom() - v / top * area.height());
            if (i == 0)
                line.moveTo(point);
            else
                line.lineTo(point);
        }
        QPainterPath fill = line;
        fill.lineTo(area.right(), area.bottom());
        fill.lineTo(area.left(), area.bottom());
        fill.closeSubpath();
        QLinearGradient gradient(area.topLeft(), area.bottomLeft());
        QColor strong = c;
        strong.setAlphaF(0.32f);
        QColor weak = c;
        weak.setAlphaF(0.04f);
        gradient.setColorAt(0, strong);
        gradient.setColorAt(1, weak);
        p.fillPath(fill, gradient);
        p.strokePath(line, QPen(c, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    };
    draw(values, color);
    if (!secondary.empty()) draw(secondary, secondaryColor);
    if (showsBaseline) {
        QColor base = color;
        base.setAlphaF(0.35f);
        p.setPen(QPen(base, 1));
        p.drawLine(QPointF(area.left(), area.bottom() - 0.5), QPointF(area.right(), area.bottom() - 0.5));
    }
    p.restore();
}

void paintSelectionBand(QPainter& p, const QRectF& rect, const TimelineModel& timeline,
                        const TimelineRangeModel& range, const QWidget* widget)
{
    const auto& selection = range.selection();
    if (!selection) return;
    const double span = seconds(timeline.zoom());
    const double W = rect.width();
    const double xL = W * (selection->lower - timeline.windowStart()) / span;
    const double xU = W * (selection->upper - timeline.windowStart()) / span;
    const double x = xL >= 0 ? xL : 0;
    double w = std::min(xU, W) - x;
    if (!(w >= 1)) w = 1;
    const QColor accent = color(HalvoraThemeColor::Token::accent, widget);
    QColor fill = accent;
    fill.setAlphaF(0.14f);
    QColor edge = accent;
    edge.setAlphaF(0.6f);
    p.save();
    const QRectF band(rect.left() + x, rect.top(), w, rect.height());
    p.fillRect(band, fill);
    p.setPen(QPen(edge, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(band.adjusted(0.5, 0.5, -0.5, -0.5));
    p.restore();
}

void paintRangeApp(QPainter& p, const QRectF& rect, const TimelineRangeModel& range, const QWidget* widget)
{
    if (!range.highlightedApp() || range.appSeries().empty()) return;
    AreaChart chart;
    for (double v : range.appSeries()) chart.values.push_back(v * 100);
    chart.maxValue = 100;
    chart.color = levelColor(Level::elevated, widget);
    chart.lineWidth = 1.2;
    chart.paint(p, rect);
}

}  // namespace zentrol::TimelineDrawing

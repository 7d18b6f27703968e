#include "widgets/WidgetComponents.h"

#include "halvora/TabularDigits.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace zentrol::widgets {

namespace {

// Font sizes are points on a 96-dpi canvas: a 13-point font is 13 logical
// pixels high, like every other length of the widget.
constexpr qreal pointsPerPixel = 72.0 / 96.0;

const QString& textFamily()
{
    static const QString family = [] {
        const QString preferred = QStringLiteral("Lato");
        if (QFontDatabase::families().contains(preferred)) return preferred;
        return QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
    }();
    return family;
}

const QString& digitFamily()
{
    static const QString family =
        halvora::familyWithTabularDigits(textFamily(), {"DejaVu Sans", "Noto Sans", "Liberation Sans"});
    return family;
}

QFont sized(const QString& family, qreal points, QFont::Weight weight)
{
    QFont font(family);
    font.setPointSizeF(points * pointsPerPixel);
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont scaledFont(const QFont& font, qreal scale)
{
    QFont f = font;
    f.setPointSizeF(font.pointSizeF() * scale);
    return f;
}

// Wraps `text` at word boundaries (anywhere for a word wider than a line).
QStringList wrap(const QString& text, const QFont& font, qreal width)
{
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

}  // namespace

QFont WidgetFonts::system(qreal points, QFont::Weight weight) { return sized(textFamily(), points, weight); }

QFont WidgetFonts::monospacedDigits(qreal points, QFont::Weight weight)
{
    return sized(digitFamily(), points, weight);
}

qreal WidgetFonts::lineHeight(const QFont& font)
{
    const QFontMetricsF metrics(font);
    return std::ceil(metrics.ascent() + metrics.descent());
}

FittedText FittedText::fit(const QString& text, const QFont& font, qreal width, int maxLines, qreal minimumScale)
{
    maxLines = std::max(1, maxLines);
    width = std::max<qreal>(width, 1);
    // Try the full size first, then step down a hundredth at a time.
    for (int percent = 100; percent >= static_cast<int>(std::round(minimumScale * 100)); --percent) {
        const QFont f = scaledFont(font, percent / 100.0);
        if (maxLines == 1) {
            if (QFontMetricsF(f).horizontalAdvance(text) <= width) return {f, {text}, WidgetFonts::lineHeight(f)};
            continue;
        }
        const QStringList lines = wrap(text, f, width);
        if (lines.size() <= maxLines) return {f, lines.isEmpty() ? QStringList{QString()} : lines, WidgetFonts::lineHeight(f)};
    }
    const QFont f = scaledFont(font, minimumScale);
    const QFontMetricsF metrics(f);
    QStringList lines = maxLines == 1 ? QStringList{text} : wrap(text, f, width);
    if (lines.size() > maxLines) {
        const QStringList rest = lines.mid(maxLines - 1);
        lines = lines.mid(0, maxLines - 1);
        lines.append(rest.join(QLatin1Char(' ')));
    }
    lines.last() = metrics.elidedText(lines.last(), Qt::ElideRight, width);
    return {f, lines, WidgetFonts::lineHeight(f)};
}

qreal FittedText::width() const
{
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

void FittedText::paint(QPainter& painter, const QRectF& rect, const QColor& color) const
{
    const QFontMetricsF metrics(font);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    qreal top = rect.top();
    for (const QString& line : lines) {
        painter.drawText(QPointF(rect.left(), top + metrics.ascent()), line);
        top += lineHeight;
    }
    painter.restore();
}

// MARK: - Section label

QFont SectionLabel::font() { return WidgetFonts::system(11, QFont::DemiBold); }

qreal SectionLabel::height() const { return WidgetFonts::lineHeight(font()); }

qreal SectionLabel::idealWidth() const { return QFontMetricsF(font()).horizontalAdvance(text); }

void SectionLabel::paint(QPainter& painter, const QRectF& rect) const
{
    const QFontMetricsF metrics(font());
    painter.save();
    painter.setFont(font());
    painter.setPen(color.value_or(theme.secondary()));
    painter.drawText(QPointF(rect.left(), rect.top() + (rect.height() - height()) / 2 + metrics.ascent()),
                     metrics.elidedText(text, Qt::ElideRight, rect.width()));
    painter.restore();
}

// MARK: - Status mark

QPainterPath StatusMark::shape(int64_t level, const QPointF& centre, qreal side)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    const qreal r = side / 2;
    if (level == 1) {
        // An equilateral triangle resting on its base, a little wider than tall.
        const qreal h = side * 0.9;
        const qreal top = centre.y() - h / 2;
        path.moveTo(centre.x(), top);
        path.lineTo(centre.x() + r * 1.04, top + h);
        path.lineTo(centre.x() - r * 1.04, top + h);
        path.closeSubpath();
        return path;
    }
    if (level == 2) {
        // A regular octagon with flat top and bottom, an exclamation mark cut out.
        const qreal radius = r * 1.04;
        for (int i = 0; i < 8; ++i) {
            const qreal angle = (22.5 + 45.0 * i) * M_PI / 180.0;
            const QPointF p(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
            if (i == 0) path.moveTo(p);
            else path.lineTo(p);
        }
        path.closeSubpath();
        const qreal barWidth = side * 0.16;
        path.addRoundedRect(QRectF(centre.x() - barWidth / 2, centre.y() - side * 0.3, barWidth, side * 0.36),
                            barWidth / 2, barWidth / 2);
        path.addEllipse(QPointF(centre.x(), centre.y() + side * 0.23), barWidth * 0.6, barWidth * 0.6);
        return path;
    }
    path.addEllipse(centre, r * 0.9, r * 0.9);
    return path;
}

void StatusMark::paint(QPainter& painter, const QPointF& centre) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.statusColor(level));
    painter.drawPath(shape(level, centre, side()));
    painter.restore();
}

// MARK: - Header

QString HeaderRow::labelText() const
{
    if (!snapshot->isStale(now)) return QStringLiteral("Zentrol");
    const QDateTime generated =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(snapshot->generated.timeIntervalSince1970() * 1000)));
    // The locale's short time, hours and minutes only (some locales' short
    // form carries seconds).
    const QLocale locale;
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(QRegularExpression(QStringLiteral("[:.]s+")));
    return QStringLiteral("Updated ") + locale.toString(generated.time(), format);
}

qreal HeaderRow::height() const { return std::max(SectionLabel{labelText(), theme, {}}.height(), markSize); }

void HeaderRow::paint(QPainter& painter, const QRectF& rect) const
{
    const qreal mid = rect.top() + height() / 2;
    StatusMark{snapshot->healthLevel, theme, markSize}.paint(painter, QPointF(rect.left() + markSize / 2, mid));
    const qreal x = rect.left() + markSize + spacing;
    SectionLabel{labelText(), theme, {}}.paint(painter, QRectF(x, rect.top(), rect.right() - x, height()));
}

// MARK: - Sentence

FittedText Sentence::fitted(qreal width) const
{
    return FittedText::fit(QString::fromStdString(snapshot->healthSentence),
                           WidgetFonts::system(large ? 15 : 13, QFont::DemiBold), width, lines, minimumScale);
}

QColor Sentence::color() const
{
    return snapshot->healthLevel != 0 ? theme.statusColor(snapshot->healthLevel) : theme.primary();
}

void Sentence::paint(QPainter& painter, const QRectF& rect) const { fitted(rect.width()).paint(painter, rect, color()); }

// MARK: - Meter

qreal Meter::fillWidth(qreal width, double fraction) { return std::max(width * fraction, thickness); }

void Meter::paint(QPainter& painter, const QRectF& rect) const
{
    const QRectF bar(rect.left(), rect.top(), rect.width(), thickness);
    const qreal radius = thickness / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setOpacity(painter.opacity() * (fraction ? 1.0 : 0.6));
    painter.setBrush(theme.track());
    painter.drawRoundedRect(bar, radius, radius);
    if (fraction) {
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(bar.left(), bar.top(), fillWidth(bar.width(), *fraction), thickness), radius,
                                radius);
    }
    painter.restore();
}

// MARK: - Mini tile

QFont MiniTile::valueFont() const { return WidgetFonts::monospacedDigits(valueSize, QFont::DemiBold); }

QFont MiniTile::detailFont() { return WidgetFonts::monospacedDigits(10); }

qreal MiniTile::height() const
{
    const qreal labelRow = std::max(SectionLabel{{}, theme, {}}.height(), metric->level >= 1 ? 6.0 : 0.0);
    return labelRow + spacing + WidgetFonts::lineHeight(valueFont()) + spacing + Meter::thickness + spacing +
           WidgetFonts::lineHeight(detailFont());
}

void MiniTile::paint(QPainter& painter, const QRectF& rect) const
{
    qreal y = rect.top();
    const SectionLabel tag{QString::fromStdString(metric->tag), theme, {}};
    const qreal labelHeight = tag.height();
    const qreal markSpace = metric->level >= 1 ? 4 + 6 : 0;
    const qreal tagWidth = std::min(tag.idealWidth(), rect.width() - markSpace);
    tag.paint(painter, QRectF(rect.left(), y, tagWidth, labelHeight));
    if (metric->level >= 1)
        StatusMark{metric->level, theme, 6}.paint(painter, QPointF(rect.left() + tagWidth + 4 + 3, y + labelHeight / 2));
    y += labelHeight + spacing;

    const FittedText value =
        FittedText::fit(QString::fromStdString(metric->value), valueFont(), rect.width(), 1, valueMinimumScale);
    // A shrunken value keeps the full-size line, so the tiles' meters stay level.
    const qreal valueLine = WidgetFonts::lineHeight(valueFont());
    value.paint(painter, QRectF(rect.left(), y + (valueLine - value.lineHeight), rect.width(), value.lineHeight),
                theme.primary());
    y += valueLine + spacing;

    const QColor meterColor = metric->level != 0 ? theme.statusColor(metric->level) : theme.accent();
    Meter{metric->fraction, meterColor, theme}.paint(painter, QRectF(rect.left(), y, rect.width(), Meter::thickness));
    y += Meter::thickness + spacing;

    const QFont detail = detailFont();
    const QFontMetricsF metrics(detail);
    painter.save();
    painter.setFont(detail);
    painter.setPen(theme.secondary());
    painter.drawText(QPointF(rect.left(), y + metrics.ascent()),
                     metrics.elidedText(QString::fromStdString(metric->detail), Qt::ElideRight, rect.width()));
    painter.restore();
}

// MARK: - CPU curve

std::vector<QPointF> CPUCurve::points(const std::vector<double>& values, qreal width, qreal height)
{
    const size_t n = values.size();
    if (n < 2) return {};
    const qreal step = n >= 60 ? width / static_cast<qreal>(n - 1) : width / 59;
    const qreal x0 = width - static_cast<qreal>(n - 1) * step;
    std::vector<QPointF> result;
    result.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const double v = values[i];
        const qreal y = v >= 0 ? height * (1 - std::min(v, 1.0)) : height;  // NaN fails the test too
        result.emplace_back(x0 + static_cast<qreal>(i) * step, y);
    }
    return result;
}

QPainterPath CPUCurve::line(const std::vector<QPointF>& points)
{
    QPainterPath path;
    if (points.empty()) return path;
    path.moveTo(points.front());
    for (size_t i = 1; i < points.size(); ++i) {
        const QPointF previous = points[i - 1];
        path.quadTo(previous, (previous + points[i]) / 2);
    }
    path.lineTo(points.back());
    return path;
}

void CPUCurve::paint(QPainter& painter, const QRectF& rect) const
{
    const std::vector<QPointF> pts = points(values, rect.width(), rect.height());
    painter.save();
    painter.translate(rect.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    if (!pts.empty()) {
        const QPainterPath stroke = line(pts);
        QPainterPath area = stroke;
        area.lineTo(pts.back().x(), rect.height());
        area.lineTo(pts.front().x(), rect.height());
        area.closeSubpath();
        QColor fill = theme.accent();
        fill.setAlphaF(static_cast<float>(theme.curveAreaOpacity()));
        painter.fillPath(area, fill);
        QPen pen(theme.accent(), lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        pen.setMiterLimit(10);
        painter.strokePath(stroke, pen);
    }
    painter.fillRect(QRectF(0, rect.height() - 1, rect.width(), 1), theme.track());
    painter.restore();
}

}  // namespace zentrol::widgets

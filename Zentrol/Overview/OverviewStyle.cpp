#include "Zentrol/Overview/OverviewStyle.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "Zentrol/Overview/OverviewSymbols.h"
#include "core/status/ChartGeometry.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraTheme.h"

namespace zentrol {
namespace {


QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// The Overview draws with the app's one view theme; this is its view of it.
HudTheme fromViewTheme(const HUDTheme& view, bool reduceMotion)
{
    HudTheme theme;
    theme.dark = view.dark;
    theme.increasedContrast = view.increasedContrast;
    theme.compact = view.density == HUDDensity::compact;
    theme.reduceMotion = reduceMotion;
    theme.background = view.background();
    theme.surface = view.surface();
    theme.elevated = view.elevated();
    theme.text = view.text();
    theme.textSecondary = view.textSecondary();
    theme.textTertiary = view.textTertiary();
    theme.accent = view.accent();
    theme.stroke = view.stroke();
    theme.faintFill = view.faintFill();
    theme.view = view;
    return theme;
}

}  // namespace

HudTheme HudTheme::of(const QWidget* widget)
{
    return fromViewTheme(HUDTheme::of(widget), HalvoraEnvironment::of(widget).reduceMotion);
}

HudTheme HudTheme::forScheme(bool dark)
{
    // The share card: the user's appearance and theme, free of any window.
    const HUDAppearance appearance = HUDAppearance::current();
    HUDTheme view;
    view.dark = dark;
    view.palette = appearance.palette;
    view.density = appearance.density;
    view.numberStyle = appearance.numberStyle;
    view.chartLength = appearance.chartLength;
    view.units = DisplayUnits::current();
    view.themePalette = HalvoraTheme::theme(HalvoraEnvironment::process().themeID).palette(dark);
    return fromViewTheme(view, false);
}

QColor HudTheme::color(Role role) const
{
    switch (role) {
    case Role::background: return background;
    case Role::surface: return surface;
    case Role::elevated: return elevated;
    case Role::stroke: return stroke;
    case Role::text: return text;
    case Role::textSecondary: return textSecondary;
    case Role::textTertiary: return textTertiary;
    case Role::accent: return accent;
    case Role::faintFill: return faintFill;
    }
    return text;
}

QColor HudTheme::levelColor(StatusLevel level) const { return view.levelColor(level); }

QColor HudTheme::secondarySeries() const { return view.seriesColor(true); }

QFont hudFont(const HalvoraTypeSpec& spec) { return spec.font(1); }

QFont hudFont(HalvoraType::Style style, std::optional<HalvoraFontWeight> weight)
{
    auto spec = HalvoraType::spec(style);
    if (weight) spec = spec.withWeight(*weight);
    return spec.font(1);
}

QFont hudNumberFont(HalvoraType::Style style, std::optional<HalvoraFontWeight> weight)
{
    auto spec = HalvoraType::spec(style).withTabularDigits(true);
    if (weight) spec = spec.withWeight(*weight);
    QFont font = spec.font(1);
    font.setFamily(HalvoraType::tabularFamily());
    return font;
}

QFont hudNumeralFont(qreal size, HalvoraFontWeight weight)
{
    HalvoraTypeSpec spec;
    spec.size = size;
    spec.lineHeight = size * 1.15;
    spec.weight = weight;
    spec.tabularDigits = true;
    QFont font = spec.font(1);
    font.setFamily(HalvoraType::tabularFamily());
    return font;
}

void paintCard(QPainter& painter, const QRectF& rect, qreal radius, const HudTheme& theme, std::optional<QColor> fill,
               bool outline)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, fill.value_or(theme.surface));
    if (outline) {
        const qreal w = theme.strokeWidth();
        QPainterPath inner;
        inner.addRoundedRect(rect.adjusted(w / 2, w / 2, -w / 2, -w / 2), radius - w / 2, radius - w / 2);
        painter.setPen(QPen(theme.stroke, w));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(inner);
    }
    painter.restore();
}

void paintStatusMark(QPainter& painter, QPointF center, qreal size, StatusLevel level, const HudTheme& theme)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = theme.levelColor(level);
    const qreal r = size / 2;
    if (level != StatusLevel::normal) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(color, 0.25));
        painter.drawEllipse(center, r * 1.6, r * 1.6);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(center, r, r);
    painter.restore();
}

namespace {

QPainterPath curvePath(const std::vector<ChartPoint>& points)
{
    QPainterPath path;
    if (points.empty()) return path;
    path.moveTo(points.front().x, points.front().y);
    for (const auto& c : ChartGeometry::smoothCurve(points, 0.5))
        path.cubicTo(c.control1.x, c.control1.y, c.control2.x, c.control2.y, c.to.x, c.to.y);
    return path;
}

void paintSeries(QPainter& painter, const QRectF& rect, const std::vector<double>& values,
                 std::optional<int64_t> capacity, double scaleMax, const QColor& color, qreal lineWidth, bool filled)
{
    if (values.empty()) return;
    auto points = ChartGeometry::points(values, capacity, rect.width(), rect.height(), scaleMax, lineWidth / 2);
    if (points.size() == 1) points.insert(points.begin(), ChartPoint{std::max(0.0, points.front().x - 1), points.front().y});
    QPainterPath line = curvePath(points);
    line.translate(rect.topLeft());
    if (filled) {
        QPainterPath area = line;
        area.lineTo(rect.left() + points.back().x, rect.bottom());
        area.lineTo(rect.left() + points.front().x, rect.bottom());
        area.closeSubpath();
        QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
        gradient.setColorAt(0, withAlpha(color, 0.32));
        gradient.setColorAt(1, withAlpha(color, 0.04));
        painter.fillPath(area, gradient);
    }
    painter.setPen(QPen(color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(line);
}

}  // namespace

void paintAreaChart(QPainter& painter, const QRectF& rect, const AreaChartSpec& chart, const HudTheme& theme)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (chart.showsBaseline) {
        painter.setPen(QPen(theme.faintFill.darker(theme.dark ? 60 : 130), 1));
        painter.drawLine(QPointF(rect.left(), rect.bottom() - 0.5), QPointF(rect.right(), rect.bottom() - 0.5));
    }
    double scaleMax = 1;
    if (chart.maxValue) {
        scaleMax = *chart.maxValue;
    } else {
        double largest = 0;
        for (double v : chart.values)
            if (std::isfinite(v)) largest = std::max(largest, v);
        if (chart.secondary)
            for (double v : *chart.secondary)
                if (std::isfinite(v)) largest = std::max(largest, v);
        scaleMax = ChartGeometry::niceCeiling(largest, std::max(chart.floor, 1e-9));
    }
    if (chart.secondary) paintSeries(painter, rect, *chart.secondary, chart.capacity, scaleMax, theme.secondarySeries(),
                                     std::max<qreal>(1, chart.lineWidth * 0.8), false);
    paintSeries(painter, rect, chart.values, chart.capacity, scaleMax, chart.color, chart.lineWidth, true);
    painter.restore();
}

void paintTesselGlyph(QPainter& painter, const QRectF& rect, ThermalLevel level, const HudTheme& theme)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const StatusLevel status = level == ThermalLevel::nominal  ? StatusLevel::normal
                               : level == ThermalLevel::fair   ? StatusLevel::elevated
                                                               : StatusLevel::critical;
    const QColor body = status == StatusLevel::normal ? theme.accent : theme.levelColor(status);
    const qreal s = std::min(rect.width(), rect.height());
    const QRectF square(rect.center().x() - s / 2, rect.center().y() - s / 2, s, s);
    // The face: a rounded tile split into four facets.
    QPainterPath face;
    face.addRoundedRect(square, s * 0.28, s * 0.28);
    painter.fillPath(face, body);
    painter.setClipPath(face);
    const QPointF c = square.center();
    QPainterPath facet;
    facet.moveTo(square.topLeft());
    facet.lineTo(square.topRight());
    facet.lineTo(c);
    facet.closeSubpath();
    painter.fillPath(facet, withAlpha(Qt::white, 0.14));
    QPainterPath lower;
    lower.moveTo(square.bottomLeft());
    lower.lineTo(square.bottomRight());
    lower.lineTo(c);
    lower.closeSubpath();
    painter.fillPath(lower, withAlpha(Qt::black, 0.12));
    painter.setClipping(false);
    // Eyes, and a mouth that flattens as the machine heats up.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(Qt::white));
    const qreal eye = s * 0.085;
    painter.drawEllipse(QPointF(c.x() - s * 0.16, c.y() - s * 0.06), eye, eye * (level >= ThermalLevel::serious ? 0.6 : 1));
    painter.drawEllipse(QPointF(c.x() + s * 0.16, c.y() - s * 0.06), eye, eye * (level >= ThermalLevel::serious ? 0.6 : 1));
    QPainterPath mouth;
    const qreal mw = s * 0.2;
    const qreal my = c.y() + s * 0.16;
    const qreal bend = level == ThermalLevel::nominal ? s * 0.07 : level == ThermalLevel::fair ? s * 0.02 : -s * 0.05;
    mouth.moveTo(c.x() - mw, my);
    mouth.quadTo(c.x(), my + bend, c.x() + mw, my);
    painter.setPen(QPen(Qt::white, std::max<qreal>(1.2, s * 0.05), Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(mouth);
    painter.restore();
}

void paintElided(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
                 Qt::Alignment alignment)
{
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    const QString shown = QFontMetricsF(font, painter.device()).elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, static_cast<int>(alignment) | Qt::TextSingleLine, shown);
    painter.restore();
}

const char* levelWord(StatusLevel level)
{
    switch (level) {
    case StatusLevel::normal: return "Normal";
    case StatusLevel::elevated: return "Elevated";
    case StatusLevel::critical: return "High";
    }
    return "Normal";
}

// --- HudText -------------------------------------------------------------------

HudText::HudText(const QString& text, QFont font, HudTheme::Role role, QWidget* parent)
    : QWidget(parent), text_(text), role_(role)
{
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HudText::setText(const QString& text)
{
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void HudText::setRole(HudTheme::Role role)
{
    role_ = role;
    update();
}

void HudText::setColor(std::function<QColor(const HudTheme&)> color)
{
    color_ = std::move(color);
    update();
}

void HudText::setWraps(bool wraps)
{
    wraps_ = wraps;
    QSizePolicy policy(QSizePolicy::Preferred, wraps ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(wraps);
    setSizePolicy(policy);
    updateGeometry();
}

QSize HudText::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const int height = static_cast<int>(std::ceil(metrics.height()));
    if (wraps_) return QSize(std::min(360, static_cast<int>(std::ceil(metrics.horizontalAdvance(text_)))), heightForWidth(360));
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))) + 1, height);
}

QSize HudText::minimumSizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(wraps_ ? 40 : std::min(24, sizeHint().width()), static_cast<int>(std::ceil(metrics.height())));
}

int HudText::heightForWidth(int width) const
{
    const QFontMetricsF metrics(font());
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, std::max(1, width), 10000), Qt::TextWordWrap, text_);
    return static_cast<int>(std::ceil(std::max(bounds.height(), metrics.height())));
}

void HudText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const HudTheme theme = HudTheme::of(this);
    // The accent, read as text, as far from the accent as it must be to read.
    const QColor color = color_                       ? color_(theme)
                         : role_ == HudTheme::Role::accent ? theme.view.accentText()
                                                           : theme.color(role_);
    if (wraps_) {
        painter.setFont(font());
        painter.setPen(color);
        painter.drawText(rect(), static_cast<int>(alignment_ & ~Qt::AlignVCenter) | Qt::AlignTop | Qt::TextWordWrap, text_);
    } else {
        paintElided(painter, rect(), text_, font(), color, alignment_);
    }
}

HudText* hudLabel(const QString& text, QWidget* parent)
{
    return new HudText(text, hudFont(HalvoraType::Style::sectionLabel), HudTheme::Role::textSecondary, parent);
}

// --- HudCard -------------------------------------------------------------------

HudCard::HudCard(QWidget* parent, qreal radius, qreal padding) : QWidget(parent), radius_(radius)
{
    const int p = static_cast<int>(padding);
    setContentsMargins(p, p, p, p);
}

void HudCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintCard(painter, QRectF(rect()), radius_, HudTheme::of(this));
}

// --- HudButton -----------------------------------------------------------------

HudButton::HudButton(const QString& symbol, const QString& text, QWidget* parent)
    : QWidget(parent), symbol_(symbol), text_(text)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text.isEmpty() ? symbol : text);
}

void HudButton::setText(const QString& text)
{
    text_ = text;
    updateGeometry();
    update();
}

QSize HudButton::sizeHint() const
{
    const QFontMetricsF metrics(hudFont(HalvoraType::Style::callout, HalvoraFontWeight::medium));
    qreal width = 12;
    if (!symbol_.isEmpty()) width += 14;
    if (!text_.isEmpty()) width += metrics.horizontalAdvance(text_) + (symbol_.isEmpty() ? 0 : 5);
    return QSize(static_cast<int>(std::ceil(width)), 24);
}

void HudButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const HudTheme theme = HudTheme::of(this);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (bordered_ || hovered_ || pressed_ || hasFocus()) {
        QColor fill = theme.faintFill;
        if (pressed_) fill = fill.darker(110);
        paintCard(painter, r, 6, theme, bordered_ || hovered_ || pressed_ ? fill : QColor(Qt::transparent), bordered_);
        if (hasFocus()) {
            painter.setPen(QPen(withAlpha(theme.accent, 0.7), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(r, 6, 6);
        }
    }
    qreal x = 6;
    if (!symbol_.isEmpty()) {
        paintOverviewSymbol(painter, symbol_, QRectF(x, (height() - 14) / 2.0, 14, 14), 12, theme.accent);
        x += 14 + 5;
    }
    if (!text_.isEmpty())
        paintElided(painter, QRectF(x, 0, width() - x - 4, height()), text_,
                    hudFont(HalvoraType::Style::callout, HalvoraFontWeight::medium), theme.text);
}

void HudButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    update();
}

void HudButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    update();
    if (rect().contains(event->position().toPoint())) emit clicked();
}

void HudButton::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HudButton::enterEvent(QEnterEvent*)
{
    hovered_ = true;
    update();
}

void HudButton::leaveEvent(QEvent*)
{
    hovered_ = false;
    pressed_ = false;
    update();
}

}  // namespace zentrol

#include "Zentrol/HelperClient/FanCurveEditor.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "core/system/SensorFormat.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraThemeColor.h"
#include "halvora/HalvoraType.h"

namespace zentrol {

namespace {

constexpr double lowest = FanCurve::minimumCelsius, highest = FanCurve::maximumCelsius;
constexpr double span = highest - lowest;

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

FanCurveEditor::FanCurveEditor(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Fan curve"));
    setMouseTracking(false);
}

void FanCurveEditor::setCurve(const FanCurve& curve)
{
    curve_ = curve;
    setAccessibleDescription(accessibleValue());
    update();
}

void FanCurveEditor::setCelsius(std::optional<double> celsius)
{
    celsius_ = celsius;
    update();
}

QRectF FanCurveEditor::plotRect() const
{
    return QRectF(inset_.left(), inset_.top(), std::max(width() - inset_.left() - inset_.right(), 1.0),
                  std::max(height() - inset_.top() - inset_.bottom(), 1.0));
}

QPointF FanCurveEditor::position(const FanCurve::Point& point) const
{
    const QRectF plot = plotRect();
    return {plot.left() + plot.width() * (point.celsius - lowest) / span, plot.bottom() - plot.height() * point.fraction};
}

void FanCurveEditor::dragChanged(QPointF start, QPointF location)
{
    const FanCurve& shown = displayed();
    if (!dragging_) {
        if (shown.points.empty()) return;
        std::optional<size_t> nearest;
        qreal best = 0;
        for (size_t i = 0; i < shown.points.size(); ++i) {
            const QPointF d = position(shown.points[i]) - start;
            const qreal distance = std::hypot(d.x(), d.y());
            // On a tie the earlier point wins.
            if (!nearest || distance < best) {
                nearest = i;
                best = distance;
            }
        }
        if (best > grabDistance) return;
        dragging_ = nearest;
    }
    const QRectF plot = plotRect();
    const double celsius = (location.x() - plot.left()) / plot.width() * span + lowest;
    const double fraction = (plot.bottom() - location.y()) / plot.height();
    draft_ = shown.movingPoint(*dragging_, celsius, fraction);
    setAccessibleDescription(accessibleValue());
    update();
}

void FanCurveEditor::dragEnded()
{
    const std::optional<FanCurve> edited = draft_;
    draft_.reset();
    dragging_.reset();
    if (edited && *edited != curve_ && onCommit) onCommit(*edited);
    update();
}

QString FanCurveEditor::accessibleValue() const
{
    QStringList parts;
    for (const auto& point : displayed().points)
        parts << q(SensorFormat::temperatureText(point.celsius)) + QStringLiteral(", ") +
                     q(ZentrolFormat::percent(point.fraction));
    return parts.join(QStringLiteral("; "));
}

bool FanCurveEditor::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    for (const auto& point : displayed().points) {
        const QPointF d = position(point) - help->pos();
        if (std::hypot(d.x(), d.y()) > 7) continue;
        QToolTip::showText(help->globalPos(),
                           q(SensorFormat::compactTemperatureText(point.celsius)) + QStringLiteral(" \u2192 ") +
                               q(ZentrolFormat::percent(point.fraction)),
                           this);
        return true;
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}

void FanCurveEditor::mousePressEvent(QMouseEvent* event)
{
    pressed_ = true;
    pressedAt_ = event->position();
    dragChanged(pressedAt_, pressedAt_);
}

void FanCurveEditor::mouseMoveEvent(QMouseEvent* event)
{
    if (pressed_) dragChanged(pressedAt_, event->position());
}

void FanCurveEditor::mouseReleaseEvent(QMouseEvent*)
{
    pressed_ = false;
    dragEnded();
}

void FanCurveEditor::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const HalvoraEnvironment env = HalvoraEnvironment::of(this);
    const bool dark = env.isDark();
    const QColor accent = env.tintColor();
    const QColor text = HalvoraLabel::toneColor(HalvoraLabel::Tone::primary, env);
    const QColor tertiary = HalvoraLabel::toneColor(HalvoraLabel::Tone::tertiary, env);
    const QRectF plot = plotRect();
    const auto x = [&](double t) { return plot.left() + plot.width() * (t - lowest) / span; };
    const auto y = [&](double f) { return plot.bottom() - plot.height() * f; };

    // Grid.
    QPainterPath grid;
    for (double f : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        grid.moveTo(plot.left(), y(f));
        grid.lineTo(plot.right(), y(f));
    }
    for (double t = 40; t <= 90; t += 10) {
        grid.moveTo(x(t), plot.top());
        grid.lineTo(x(t), plot.bottom());
    }
    p.setPen(QPen(dark ? QColor(255, 255, 255, 22) : QColor(0, 0, 0, 18), 1));
    p.drawPath(grid);

    const FanCurve& shown = displayed();
    if (!shown.points.empty()) {
        QPainterPath line;
        line.moveTo(plot.left(), y(shown.points.front().fraction));
        for (const auto& point : shown.points) line.lineTo(position(point));
        line.lineTo(plot.right(), y(shown.points.back().fraction));
        QPainterPath area = line;
        area.lineTo(plot.bottomRight());
        area.lineTo(plot.bottomLeft());
        area.closeSubpath();
        QColor fill = accent;
        fill.setAlphaF(dark ? 0.16 : 0.10);
        p.fillPath(area, fill);
        QPen pen(accent, 1.6);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.strokePath(line, pen);

        if (celsius_ && std::isfinite(*celsius_)) {
            const qreal xc = x(std::clamp(*celsius_, lowest, highest));
            QColor marker = text;
            marker.setAlphaF(0.55);
            QPen dashed(marker, 1);
            dashed.setDashPattern({3, 3});
            p.setPen(dashed);
            p.drawLine(QPointF(xc, plot.top()), QPointF(xc, plot.bottom()));
            p.setPen(Qt::NoPen);
            p.setBrush(text);
            p.drawEllipse(QPointF(xc, y(shown.fraction(*celsius_))), 3, 3);
        }
    }

    // Axis labels.
    QFont font = HalvoraType::font(HalvoraType::Style::caption);
    font.setFamily(HalvoraType::tabularFamily());
    p.setFont(font);
    p.setPen(tertiary);
    const qreal labelWidth = inset_.left() - 6;
    p.drawText(QRectF(0, plot.top() - 8, labelWidth, 16), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Max"));
    p.drawText(QRectF(0, plot.bottom() - 8, labelWidth, 16), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Min"));
    for (double t : {40.0, 60.0, 80.0})
        p.drawText(QRectF(x(t) - 20, plot.bottom() + 3, 40, 16), Qt::AlignCenter,
                   q(SensorFormat::compactTemperatureText(t)));

    // Handles.
    const QColor surface = HalvoraThemeColor::resolve(HalvoraThemeColor::Token::surface, this);
    for (size_t i = 0; i < shown.points.size(); ++i) {
        const qreal diameter = dragging_ == i ? 14 : 10;
        const QPointF centre = position(shown.points[i]);
        p.setBrush(surface);
        p.setPen(QPen(accent, 2));
        p.drawEllipse(QRectF(centre.x() - diameter / 2 + 1, centre.y() - diameter / 2 + 1, diameter - 2, diameter - 2));
    }
}

}  // namespace zentrol

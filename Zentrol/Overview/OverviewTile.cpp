#include "Zentrol/Overview/OverviewTile.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <array>

#include "Zentrol/Overview/OverviewStyle.h"
#include "Zentrol/Overview/OverviewSymbols.h"

namespace zentrol {

int OverviewTile::thermalStep(const std::string& value)
{
    static const std::array<const char*, 4> names{"Nominal", "Fair", "Serious", "Critical"};
    for (size_t i = 0; i < names.size(); ++i)
        if (value == names[i]) return static_cast<int>(i);
    return 0;
}

double OverviewTile::intensity(StatusLevel level)
{
    switch (level) {
    case StatusLevel::normal: return 0;
    case StatusLevel::elevated: return 0.6;
    case StatusLevel::critical: return 1.0;
    }
    return 0;
}

void paintBreathingEdge(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, double intensity,
                        bool dark)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    if (dark && intensity > 0) {
        QColor glow = color;
        glow.setAlphaF(static_cast<float>(0.16 * intensity));
        painter.setPen(QPen(glow, 5));
        painter.drawRoundedRect(rect.adjusted(2.5, 2.5, -2.5, -2.5), radius - 2.5, radius - 2.5);
    }
    QColor line = color;
    line.setAlphaF(static_cast<float>(0.3 + 0.45 * intensity));
    painter.setPen(QPen(line, 1.2));
    painter.drawRoundedRect(rect.adjusted(0.6, 0.6, -0.6, -0.6), radius - 0.6, radius - 0.6);
    painter.restore();
}

void paintThermalScale(QPainter& painter, const QRectF& rect, const std::string& value, const HudTheme& theme)
{
    static const std::array<StatusLevel, 4> levels{StatusLevel::normal, StatusLevel::elevated, StatusLevel::critical,
                                                   StatusLevel::critical};
    const int step = OverviewTile::thermalStep(value);
    const qreal gap = 4;
    const qreal width = (rect.width() - gap * 3) / 4;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 4; ++i) {
        const QRectF segment(rect.left() + i * (width + gap), rect.bottom() - 6, width, 6);
        QPainterPath path;
        path.addRoundedRect(segment, 2, 2);
        painter.fillPath(path, i <= step ? theme.levelColor(levels[static_cast<size_t>(i)]) : theme.faintFill);
    }
    painter.restore();
}

OverviewTile::OverviewTile(TileReading reading, int64_t chartCapacity, QWidget* parent)
    : QWidget(parent), reading_(std::move(reading)), capacity_(chartCapacity), intensity_(intensity(reading_.level))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setObjectName(QString("tile-") + QString::fromLatin1(rawValue(reading_.kind).data()));
    updateAccessibility();
}

void OverviewTile::setReading(TileReading reading, int64_t chartCapacity)
{
    const bool levelChanged = reading.level != reading_.level;
    reading_ = std::move(reading);
    capacity_ = chartCapacity;
    updateAccessibility();
    if (levelChanged) {
        const double target = intensity(reading_.level);
        if (HudTheme::of(this).reduceMotion || !isVisible()) {
            intensity_ = target;
        } else {
            if (!edge_) {
                edge_ = new QVariantAnimation(this);
                edge_->setDuration(350);
                edge_->setEasingCurve(QEasingCurve::OutCubic);
                connect(edge_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
                    intensity_ = v.toDouble();
                    update();
                });
            }
            edge_->stop();
            edge_->setStartValue(intensity_);
            edge_->setEndValue(target);
            edge_->start();
        }
    }
    update();
}

void OverviewTile::updateAccessibility()
{
    const auto& r = reading_;
    const QString title = QString::fromLatin1(zentrol::title(r.kind).data());
    setToolTip("Open " + title + " details");
    setAccessibleName(title + " " + QString::fromStdString(r.value) + " " + QString::fromStdString(r.unit) + ", " +
                      levelWord(r.level) + ". " + QString::fromStdString(r.detail));
}

QSize OverviewTile::sizeHint() const
{
    return QSize(240, static_cast<int>(HudTheme::of(this).dense(148, 118)));
}

QSize OverviewTile::minimumSizeHint() const { return QSize(150, sizeHint().height()); }

void OverviewTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const HudTheme theme = HudTheme::of(this);
    const QRectF card(rect());
    const QColor level = theme.levelColor(reading_.level);
    paintCard(painter, card, 14, theme, std::nullopt, false);

    const qreal pad = theme.dense(12, 8);
    const QRectF inner = card.adjusted(pad, pad, -pad, -pad);
    qreal y = inner.top();

    // Header.
    const QFont label = hudFont(HalvoraType::Style::sectionLabel);
    const qreal headerHeight = QFontMetricsF(label).height();
    paintOverviewSymbol(painter, QString::fromLatin1(systemImage(reading_.kind).data()),
                        QRectF(inner.left(), y + (headerHeight - 13) / 2, 13, 13), 11, theme.accent);
    paintElided(painter, QRectF(inner.left() + 19, y, inner.width() - 40, headerHeight),
                QString::fromLatin1(title(reading_.kind).data()), label, theme.textSecondary);
    paintStatusMark(painter, QPointF(inner.right() - 5, y + headerHeight / 2), 7, reading_.level, theme);
    y += headerHeight + 6;

    // Value and unit on one baseline.
    const bool thermal = reading_.kind == TileKind::thermal;
    const qreal numeral = thermal ? theme.dense(25.92, 20.16) : theme.dense(36, 28);
    const QFont valueFont = hudNumeralFont(numeral);
    const QFontMetricsF valueMetrics(valueFont);
    const QString value = QString::fromStdString(reading_.value);
    const qreal baseline = y + valueMetrics.ascent();
    painter.setFont(valueFont);
    painter.setPen(reading_.available ? theme.text : theme.textTertiary);
    const qreal valueWidth = std::min(valueMetrics.horizontalAdvance(value), inner.width());
    painter.drawText(QPointF(inner.left(), baseline), valueMetrics.elidedText(value, Qt::ElideRight, inner.width()));
    if (!reading_.unit.empty()) {
        const QFont unitFont = hudNumberFont(HalvoraType::Style::headline);
        painter.setFont(unitFont);
        painter.setPen(theme.textSecondary);
        painter.drawText(QPointF(inner.left() + valueWidth + 3, baseline), QString::fromStdString(reading_.unit));
    }
    y += valueMetrics.height() + 2;

    // Detail.
    const QFont detail = hudFont(HalvoraType::Style::subheadline);
    const qreal detailHeight = QFontMetricsF(detail).height();
    paintElided(painter, QRectF(inner.left(), y, inner.width(), detailHeight), QString::fromStdString(reading_.detail),
                detail, theme.textSecondary);

    // Foot, at the bottom.
    if (thermal) {
        paintThermalScale(painter, QRectF(inner.left(), inner.bottom() - 22, inner.width(), 22), reading_.value, theme);
    } else if (!reading_.history.empty()) {
        const qreal chartHeight = theme.dense(34, 26);
        AreaChartSpec chart{reading_.history, reading_.maxValue, reading_.floor, level, capacity_, 1.4, true,
                            reading_.secondary};
        paintAreaChart(painter, QRectF(inner.left(), inner.bottom() - chartHeight, inner.width(), chartHeight), chart,
                       theme);
    } else {
        painter.fillRect(QRectF(inner.left(), inner.bottom() - 1, inner.width(), 1), theme.faintFill);
    }

    paintBreathingEdge(painter, card, 14, level, intensity_, theme.dark);
    if (hasFocus()) {
        painter.setPen(QPen(theme.accent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(card.adjusted(1, 1, -1, -1), 13, 13);
    }
}

void OverviewTile::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    QPainterPath hit;
    hit.addRoundedRect(QRectF(rect()), 14, 14);
    if (hit.contains(event->position())) emit opened(reading_.kind);
}

void OverviewTile::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit opened(reading_.kind);
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace zentrol

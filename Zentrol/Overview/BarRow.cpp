#include "Zentrol/Overview/BarRow.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "Zentrol/Overview/OverviewStyle.h"
#include "Zentrol/Views/IconProvider.h"

namespace zentrol {

BarRow::BarRow(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BarRow::set(const QString& name, const QString& valueText, double fraction, StatusLevel level, bool highlighted,
                 std::optional<QIcon> icon)
{
    name_ = name;
    value_ = valueText;
    fraction_ = fraction;
    level_ = level;
    highlighted_ = highlighted;
    icon_ = icon;
    setAccessibleName(name + ", " + valueText);
    setToolTip(QString());
    update();
}

void BarRow::setClickable(bool clickable, bool hoverFill)
{
    clickable_ = clickable;
    hoverFill_ = hoverFill;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(clickable ? Qt::TabFocus : Qt::NoFocus);
}

QSize BarRow::sizeHint() const
{
    return QSize(240, static_cast<int>(HudTheme::of(this).dense(27, 20)));
}

QSize BarRow::minimumSizeHint() const { return QSize(80, sizeHint().height()); }

void BarRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const HudTheme theme = HudTheme::of(this);
    const QRectF row(rect());
    if (hoverFill_ && hovered_) {
        QPainterPath hover;
        hover.addRoundedRect(row, 4, 4);
        painter.fillPath(hover, theme.faintFill);
    }
    const double width = row.width() * std::max(0.0, fraction_);
    if (width > 0) {
        QColor bar = level_ == StatusLevel::normal ? theme.accent : theme.levelColor(level_);
        bar.setAlphaF(theme.dark ? 0.2f : 0.16f);
        QPainterPath path;
        path.addRoundedRect(QRectF(row.left(), row.top(), width, row.height()), 4, 4);
        painter.fillPath(path, bar);
    }
    qreal x = 8;
    if (icon_) {
        IconProvider::paint(painter, *icon_, QRectF(x, (height() - 15) / 2.0, 15, 15), theme.textTertiary);
        x += 15 + 8;
    }
    const QFont valueFont = hudNumberFont(HalvoraType::Style::callout, HalvoraFontWeight::medium);
    const qreal valueWidth = QFontMetricsF(valueFont).horizontalAdvance(value_);
    const qreal valueLeft = row.width() - 8 - valueWidth;
    paintElided(painter, QRectF(valueLeft, 0, valueWidth + 1, row.height()), value_, valueFont, theme.text);
    paintElided(painter, QRectF(x, 0, std::max<qreal>(0, valueLeft - 8 - x), row.height()), name_,
                hudFont(HalvoraType::Style::callout), theme.text);
    if (highlighted_ || hasFocus()) {
        painter.setPen(QPen(theme.accent, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(row.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
}

void BarRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (clickable_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

void BarRow::keyPressEvent(QKeyEvent* event)
{
    if (clickable_ && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return)) {
        emit clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BarRow::enterEvent(QEnterEvent*)
{
    hovered_ = true;
    if (hoverFill_) update();
}

void BarRow::leaveEvent(QEvent*)
{
    hovered_ = false;
    if (hoverFill_) update();
}

}  // namespace zentrol

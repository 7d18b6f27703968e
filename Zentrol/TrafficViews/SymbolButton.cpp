#include "Zentrol/TrafficViews/SymbolButton.h"

#include <QPainter>
#include <QPainterPath>

namespace zentrol {

namespace {
constexpr qreal symbolPoints = 12;
constexpr int padding = 6;
}  // namespace

SymbolButton::SymbolButton(const QString& symbol, const QString& title, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol)
{
    setText(title);
    setFont(TrafficTheme::font(HalvoraType::Style::subheadline));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void SymbolButton::setSymbol(const QString& symbol)
{
    symbol_ = symbol;
    updateGeometry();
    update();
}

void SymbolButton::setRole(TrafficTheme::Role role)
{
    role_ = role;
    update();
}

void SymbolButton::setLevel(std::optional<StatusLevel> level)
{
    level_ = level;
    update();
}

void SymbolButton::setBordered(bool bordered)
{
    bordered_ = bordered;
    updateGeometry();
    update();
}

QSize SymbolButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = 2 * padding;
    if (!symbol_.isEmpty()) width += static_cast<int>(std::ceil(HalvoraSymbol::side(symbolPoints)));
    if (!symbol_.isEmpty() && !text().isEmpty()) width += 4;
    if (!text().isEmpty()) width += metrics.horizontalAdvance(text());
    if (bordered_) width += 6;
    return {width, std::max(22, metrics.height() + 6)};
}

void SymbolButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SymbolButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SymbolButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor color = level_ ? TrafficTheme::level(*level_, this) : TrafficTheme::color(role_, this);
    if (isCheckable() && isChecked()) color = TrafficTheme::color(TrafficTheme::Role::accent, this);
    if (!isEnabled()) color = TrafficTheme::color(TrafficTheme::Role::textTertiary, this);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, 5, 5);
    if (bordered_) {
        p.fillPath(shape, TrafficTheme::color(TrafficTheme::Role::surface, this));
        p.setPen(QPen(TrafficTheme::color(TrafficTheme::Role::stroke, this), 1));
        p.drawPath(shape);
    }
    if (isEnabled() && (hovered_ || isDown() || (isCheckable() && isChecked()))) {
        QColor wash = TrafficTheme::color(TrafficTheme::Role::text, this);
        wash.setAlphaF(isDown() ? 0.14f : 0.07f);
        p.fillPath(shape, wash);
    }
    const QFontMetrics metrics(font());
    const qreal side = HalvoraSymbol::side(symbolPoints);
    qreal content = 0;
    if (!symbol_.isEmpty()) content += side;
    if (!symbol_.isEmpty() && !text().isEmpty()) content += 4;
    if (!text().isEmpty()) content += metrics.horizontalAdvance(text());
    qreal x = (width() - content) / 2;
    if (!symbol_.isEmpty()) {
        TrafficTheme::paintSymbol(p, symbol_, QRectF(x, (height() - side) / 2, side, side), symbolPoints, color);
        x += side + 4;
    }
    if (!text().isEmpty()) {
        p.setPen(color);
        p.setFont(font());
        p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}

SymbolView::SymbolView(const QString& symbol, qreal pointSize, Color color, QWidget* parent)
    : QWidget(parent), symbol_(symbol), pointSize_(pointSize), color_(std::move(color))
{
    const int side = static_cast<int>(std::ceil(HalvoraSymbol::side(pointSize)));
    setFixedSize(side, side);
}

void SymbolView::setSymbol(const QString& symbol, Color color)
{
    symbol_ = symbol;
    color_ = std::move(color);
    update();
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    TrafficTheme::paintSymbol(p, symbol_, QRectF(rect()), pointSize_, color_(this));
}

}  // namespace zentrol

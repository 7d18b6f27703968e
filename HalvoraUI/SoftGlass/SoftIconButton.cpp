#include "halvora/SoftIconButton.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "halvora/HalvoraSymbol.h"

namespace zentrol {

SoftIconButton::SoftIconButton(const QString& symbol, const QString& label, qreal diameter,
                               std::optional<qreal> cornerRadius, bool showsRestingFill, QWidget* parent)
    : SoftButtonBase(parent), symbol_(symbol), diameter_(diameter), cornerRadius_(cornerRadius),
      showsRestingFill_(showsRestingFill)
{
    setAccessibleName(label);
    setToolTip(label);
    setFixedSize(sizeHint());
}

QSize SoftIconButton::sizeHint() const
{
    const int side = static_cast<int>(std::lround(diameter_));
    return {side, side};
}

qreal SoftIconButton::shapeRadius() const { return cornerRadius_ ? *cornerRadius_ : diameter_ / 2; }

std::optional<SoftFillRole> SoftIconButton::fillRole() const
{
    if (isDown()) return SoftFillRole::pressed;
    if (hovered()) return SoftFillRole::hover;
    if (showsRestingFill_) return SoftFillRole::rest;
    return std::nullopt;
}

QColor SoftIconButton::foreground() const
{
    const auto env = environment();
    const double alpha = (hovered() || isDown()) ? 0.88 : (env.increasedContrast ? 0.75 : 0.55);
    return env.isDark() ? SoftRGBA::white(alpha).color() : SoftRGBA::black(alpha).color();
}

bool SoftIconButton::hitButton(const QPoint& pos) const
{
    QPainterPath shape;
    const qreal r = shapeRadius();
    shape.addRoundedRect(QRectF(rect()), r, r);
    return shape.contains(QPointF(pos));
}

void SoftIconButton::paintEvent(QPaintEvent*)
{
    const auto env = environment();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1 : 0.4);
    const QRectF r = rect();
    const qreal radius = shapeRadius();
    // The hover fill fades in and out with the hover progress; press shows at once.
    const auto fill = [&](SoftFillRole role) { return SoftGlass::Palette::fill(role, env.isDark(), env.increasedContrast); };
    QColor color;
    if (isDown()) {
        color = fill(SoftFillRole::pressed);
    } else {
        QColor from = fill(SoftFillRole::hover);
        from.setAlpha(0);
        color = mix(showsRestingFill_ ? fill(SoftFillRole::rest) : from, fill(SoftFillRole::hover), hoverProgress());
    }
    if (color.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(r, radius, radius);
    }
    HalvoraSymbol::paint(p, symbol_, r, SoftGlass::Size::icon, foreground(), true);
}

}  // namespace zentrol

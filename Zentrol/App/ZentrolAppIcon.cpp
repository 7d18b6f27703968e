#include "Zentrol/App/ZentrolAppIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace zentrol {

namespace {

QPixmap mark(int pixels)
{
    QPixmap image(pixels, pixels);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 72-unit grid: the tile inset like other icons of the desktop.
    const qreal unit = pixels / 72.0;
    p.scale(unit, unit);
    const QRectF tile(4, 4, 64, 64);
    QLinearGradient fill(tile.topLeft(), tile.bottomRight());
    fill.setColorAt(0, QColor(0x4C, 0x9B, 0xFF));
    fill.setColorAt(1, QColor(0x0A, 0x5B, 0xD6));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(tile, 15, 15);
    QPainterPath pulse;
    const qreal y = tile.center().y();
    pulse.moveTo(tile.left() + 10, y);
    pulse.lineTo(tile.left() + 23, y);
    pulse.lineTo(tile.left() + 29, y - 13);
    pulse.lineTo(tile.left() + 36, y + 13);
    pulse.lineTo(tile.left() + 42, y);
    pulse.lineTo(tile.right() - 10, y);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(pulse);
    return image;
}

}  // namespace

QIcon ZentrolAppIcon::icon()
{
    QIcon icon;
    for (const int pixels : {16, 24, 32, 48, 64, 128, 256, 512}) icon.addPixmap(mark(pixels));
    return icon;
}

}  // namespace zentrol

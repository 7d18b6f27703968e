#include "halvora/HalvoraAppIcon.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "halvora/HalvoraLinks.h"
#include "halvora/HalvoraType.h"

namespace zentrol {

QPixmap HalvoraAppIcon::pixmap(qreal side, qreal devicePixelRatio)
{
    const QIcon icon = QGuiApplication::windowIcon();
    const QSize pixels(qRound(side * devicePixelRatio), qRound(side * devicePixelRatio));
    if (!icon.isNull()) {
        QPixmap p = icon.pixmap(pixels);
        if (p.size() != pixels) p = p.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.setDevicePixelRatio(devicePixelRatio);
        return p;
    }
    // The platform's icon grid: a rounded square inset by a tenth of the side.
    QPixmap p(pixels);
    p.setDevicePixelRatio(devicePixelRatio);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(side * 0.1, side * 0.1, side * 0.8, side * 0.8);
    QPainterPath shape;
    shape.addRoundedRect(tile, side * 0.18, side * 0.18);
    QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
    fill.setColorAt(0, QColor(0x3A, 0x3A, 0x3C));
    fill.setColorAt(1, QColor(0x1C, 0x1C, 0x1E));
    painter.fillPath(shape, fill);
    painter.setPen(QPen(QColor(255, 255, 255, 40), 1));
    painter.drawPath(shape);
    const QString name = HalvoraAppIdentity::current().name;
    QFont font = HalvoraType::font(HalvoraType::Style::display);
    font.setWeight(QFont::DemiBold);
    font.setPointSizeF(side * 0.42 * 72.0 / 96.0);
    painter.setFont(font);
    painter.setPen(QColor(0xF2, 0xF2, 0xF7));
    painter.drawText(tile, Qt::AlignCenter, name.left(1).toUpper());
    return p;
}

}  // namespace zentrol

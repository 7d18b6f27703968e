#include "Zentrol/Overview/OverviewSymbols.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "halvora/HalvoraSymbol.h"

namespace zentrol {

void paintOverviewSymbol(QPainter& painter, const QString& name, const QRectF& rect, qreal pointSize,
                         const QColor& color)
{
    if (HalvoraSymbol::has(name)) {
        HalvoraSymbol::paint(painter, name, rect, pointSize, color, true);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = std::min(rect.width(), rect.height());
    const QRectF box(rect.center().x() - s / 2, rect.center().y() - s / 2, s, s);
    const qreal w = std::max<qreal>(1.1, s * 0.09);
    QPen pen(color, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const auto at = [&](qreal fx, qreal fy) { return QPointF(box.left() + fx * s, box.top() + fy * s); };

    if (name == "chevron.left") {
        QPainterPath p;
        p.moveTo(at(0.62, 0.18));
        p.lineTo(at(0.32, 0.5));
        p.lineTo(at(0.62, 0.82));
        painter.drawPath(p);
    } else if (name == "chevron.down") {
        QPainterPath p;
        p.moveTo(at(0.18, 0.38));
        p.lineTo(at(0.5, 0.68));
        p.lineTo(at(0.82, 0.38));
        painter.drawPath(p);
    } else if (name == "play.circle") {
        painter.drawEllipse(box.center(), s * 0.42, s * 0.42);
        QPainterPath p;
        p.moveTo(at(0.42, 0.32));
        p.lineTo(at(0.7, 0.5));
        p.lineTo(at(0.42, 0.68));
        p.closeSubpath();
        painter.fillPath(p, color);
    } else if (name == "ellipsis.circle") {
        painter.drawEllipse(box.center(), s * 0.42, s * 0.42);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (qreal x : {0.3, 0.5, 0.7}) painter.drawEllipse(at(x, 0.5), s * 0.055, s * 0.055);
    } else if (name == "pause.fill") {
        painter.fillRect(QRectF(at(0.22, 0.15), at(0.42, 0.85)), color);
        painter.fillRect(QRectF(at(0.58, 0.15), at(0.78, 0.85)), color);
    } else if (name == "wand.and.stars") {
        painter.drawLine(at(0.15, 0.85), at(0.7, 0.3));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (auto [x, y, r] : {std::tuple{0.78, 0.16, 0.07}, {0.9, 0.42, 0.05}, {0.52, 0.12, 0.05}})
            painter.drawEllipse(at(x, y), s * r, s * r);
    } else if (name == "bolt" || name == "bolt.badge.checkmark") {
        QPainterPath p;
        p.moveTo(at(0.58, 0.05));
        p.lineTo(at(0.2, 0.56));
        p.lineTo(at(0.48, 0.56));
        p.lineTo(at(0.4, 0.95));
        p.lineTo(at(0.8, 0.42));
        p.lineTo(at(0.52, 0.42));
        p.closeSubpath();
        if (name == "bolt") painter.drawPath(p);
        else painter.fillPath(p, color);
    } else if (name == "doc.text.magnifyingglass") {
        painter.drawRoundedRect(QRectF(at(0.16, 0.06), at(0.7, 0.86)), s * 0.06, s * 0.06);
        painter.drawEllipse(at(0.62, 0.62), s * 0.16, s * 0.16);
        painter.drawLine(at(0.74, 0.74), at(0.9, 0.92));
    } else if (name == "doc.on.doc") {
        painter.drawRoundedRect(QRectF(at(0.34, 0.06), at(0.88, 0.74)), s * 0.07, s * 0.07);
        QPainterPath back;
        back.moveTo(at(0.2, 0.26));
        back.lineTo(at(0.14, 0.26));
        back.lineTo(at(0.14, 0.94));
        back.lineTo(at(0.66, 0.94));
        back.lineTo(at(0.66, 0.86));
        painter.drawPath(back);
    }
    painter.restore();
}

}  // namespace zentrol

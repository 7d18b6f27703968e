#include "Zentrol/Common/Hairline.h"

#include <QPainter>

#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraThemeColor.h"

namespace zentrol {

Hairline::Hairline(QWidget* parent, Weight weight) : QWidget(parent), weight_(weight) { setFixedHeight(1); }

void Hairline::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor color = HalvoraThemeColor::resolve(HalvoraThemeColor::Token::separator, this);
    if (weight_ == Weight::point) {
        p.fillRect(rect(), color);
        return;
    }
    const qreal thickness = HalvoraEnvironment::of(this).increasedContrast ? 1.0 : 0.5;
    p.fillRect(QRectF(0, 0, width(), thickness), color);
}

}  // namespace zentrol

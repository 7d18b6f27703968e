#include "Zentrol/Common/Hairline.h"

#include <QPainter>

#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraThemeColor.h"

namespace zentrol {

qreal hairlineWidth(const QWidget* w) { return HalvoraEnvironment::of(w).increasedContrast ? 1.0 : 0.5; }

Hairline::Hairline(QWidget* parent, Weight weight) : QWidget(parent), weight_(weight) { setFixedHeight(1); }

void Hairline::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor color = HalvoraThemeColor::resolve(HalvoraThemeColor::Token::separator, this);
    if (weight_ == Weight::point) {
        p.fillRect(rect(), color);
        return;
    }
    p.fillRect(QRectF(0, 0, width(), hairlineWidth(this)), color);
}

}  // namespace zentrol

#include "Zentrol/Common/Spinner.h"

#include <QPainter>

namespace zentrol {

Spinner::Spinner(const Look& look, QWidget* parent) : QWidget(parent), look_(look)
{
    setFixedSize(look_.side, look_.side);
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
    if (look_.track) {
        QColor track = HalvoraThemeColor::resolve(*look_.track, this);
        track.setAlphaF(static_cast<float>(look_.trackAlpha));
        p.setPen(QPen(track, look_.lineWidth));
        p.drawEllipse(ring);
    }
    p.setPen(QPen(HalvoraThemeColor::resolve(HalvoraThemeColor::Token::textSecondary, this), look_.lineWidth,
                  Qt::SolidLine, Qt::RoundCap));
    p.drawArc(ring, -angle_ * 16, look_.sweep * 16);
}

void Spinner::timerEvent(QTimerEvent*)
{
    angle_ = (angle_ + 30) % 360;
    update();
}

void Spinner::showEvent(QShowEvent*)
{
    if (!timer_) timer_ = startTimer(80);
}

void Spinner::hideEvent(QHideEvent*)
{
    if (timer_) killTimer(timer_);
    timer_ = 0;
}

}  // namespace zentrol

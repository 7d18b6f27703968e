#include "halvora/HalvoraRollingNumber.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraMotion.h"
#include "halvora/HalvoraType.h"

namespace zentrol {

HalvoraRollingNumber::HalvoraRollingNumber(double value, Format format, QWidget* parent)
    : QWidget(parent), value_(value), format_(std::move(format))
{
    useTabularFont();
    connect(&roll_, &SoftAnimatedValue::valueChanged, this, [this] { update(); });
}

void HalvoraRollingNumber::useTabularFont()
{
    // The inherited font, with a family whose digits share one width.
    if (font().family() == HalvoraType::tabularFamily()) return;
    QFont f = font();
    f.setFamily(HalvoraType::tabularFamily());
    setFont(f);
}

void HalvoraRollingNumber::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) useTabularFont();
    QWidget::changeEvent(event);
}

void HalvoraRollingNumber::setValue(double value)
{
    if (value == value_) return;
    previous_ = text();
    up_ = value > value_;
    value_ = value;
    // Rolls whatever reduce motion says.
    roll_.setValue(0);
    roll_.animateTo(1, SoftMotionCurve::springCurve(HalvoraMotion::smooth));
    updateGeometry();
}

QSize HalvoraRollingNumber::sizeHint() const
{
    const QFontMetricsF m(font());
    return QSize(static_cast<int>(std::ceil(m.horizontalAdvance(text()))) + 1, static_cast<int>(std::ceil(m.height())));
}

void HalvoraRollingNumber::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(HalvoraLabel::toneColor(HalvoraLabel::Tone::primary, HalvoraEnvironment::of(this)));
    p.setClipRect(rect());
    const QFontMetricsF m(font());
    const QString now = text();
    const qreal t = roll_.value();
    const qreal h = height();
    // Characters are matched from the right, where digits keep their places.
    const qreal right = width() - 1;
    const auto count = std::max(now.size(), previous_.size());
    qreal x = right;
    for (qsizetype i = 1; i <= count; ++i) {
        const QChar c = i <= now.size() ? now[now.size() - i] : QChar();
        const QChar old = i <= previous_.size() ? previous_[previous_.size() - i] : QChar();
        const qreal w = m.horizontalAdvance(c.isNull() ? old : c);
        x -= w;
        const QRectF cell(x, 0, w, h);
        if (t >= 1 || c == old) {
            if (!c.isNull()) p.drawText(cell, Qt::AlignCenter, QString(c));
            continue;
        }
        const qreal dir = up_ ? -1 : 1;  // growing numbers leave upward
        if (!old.isNull()) p.drawText(cell.translated(0, dir * h * t), Qt::AlignCenter, QString(old));
        if (!c.isNull()) p.drawText(cell.translated(0, -dir * h * (1 - t)), Qt::AlignCenter, QString(c));
    }
}

}  // namespace zentrol

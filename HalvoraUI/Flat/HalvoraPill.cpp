#include "halvora/HalvoraPill.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraSymbol.h"
#include "halvora/HalvoraSystemColor.h"

namespace zentrol {

namespace {
constexpr qreal symbolPoints = 10;
constexpr qreal gap = 4;
}

HalvoraPill::HalvoraPill(const QString& text, const QString& symbol, bool tinted, QWidget* parent)
    : QWidget(parent), text_(text), symbol_(symbol), tinted_(tinted)
{
    setFont(HalvoraLabel::systemFont(11, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor HalvoraPill::foreground() const
{
    const auto env = HalvoraEnvironment::of(this);
    return tinted_ ? env.accent.dark : HalvoraSystemColor::color(HalvoraSystemColor::Role::secondaryLabel, env.isDark());
}

QColor HalvoraPill::background() const
{
    const auto env = HalvoraEnvironment::of(this);
    QColor c = tinted_ ? env.accent.dark : HalvoraSystemColor::color(HalvoraSystemColor::Role::label, env.isDark());
    c.setAlphaF(0.12f);
    return c;
}

QSize HalvoraPill::sizeHint() const
{
    const QFontMetricsF m(font());
    qreal width = m.horizontalAdvance(text_) + 16;
    if (!symbol_.isEmpty()) width += HalvoraSymbol::side(symbolPoints) + gap;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(m.height())) + 6);
}

void HalvoraPill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    p.setPen(Qt::NoPen);
    p.setBrush(background());
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const QColor fg = foreground();
    qreal x = 8;
    if (!symbol_.isEmpty()) {
        const qreal side = HalvoraSymbol::side(symbolPoints);
        HalvoraSymbol::paint(p, symbol_, QRectF(x, (r.height() - side) / 2, side, side), symbolPoints, fg, true);
        x += side + gap;
    }
    p.setFont(font());
    p.setPen(fg);
    p.drawText(QRectF(x, 0, r.width() - x - 8, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
}

}  // namespace zentrol

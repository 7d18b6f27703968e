#include "halvora/HalvoraLinkButton.h"

#include <QDesktopServices>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraFocusRing.h"
#include "halvora/HalvoraThemeColor.h"

namespace zentrol {

HalvoraLinkButton::HalvoraLinkButton(const QString& title, const QUrl& url, const QFont& font, Tint tint,
                                     QWidget* parent)
    : QAbstractButton(parent), url_(url), tint_(tint)
{
    setText(title);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setToolTip(url.toString());
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    HalvoraFocusRing::attach(this, 3);
    connect(this, &QAbstractButton::clicked, this, [this] { QDesktopServices::openUrl(url_); });
}

QColor HalvoraLinkButton::textColor() const
{
    using T = HalvoraThemeColor::Token;
    if (tint_ == Tint::accent) return HalvoraThemeColor::accentText(this);
    return HalvoraThemeColor::resolve(T::textSecondary, this);
}

QSize HalvoraLinkButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + 2,
            static_cast<int>(std::ceil(metrics.height()))};
}

void HalvoraLinkButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f = font();
    f.setUnderline(hovered_ && isEnabled());
    p.setFont(f);
    QColor c = textColor();
    if (isDown()) c.setAlphaF(c.alphaF() * 0.7f);
    p.setPen(c);
    p.drawText(rect(), Qt::AlignCenter, text());
}

void HalvoraLinkButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HalvoraLinkButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace zentrol

#include "halvora/HalvoraLabel.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "halvora/HalvoraSystemColor.h"
#include "halvora/HalvoraTheme.h"
#include "halvora/HalvoraThemeColor.h"
#include "halvora/HalvoraType.h"

namespace zentrol {

HalvoraLabel::HalvoraLabel(const QString& text, const QFont& font, Tone tone, QWidget* parent)
    : QWidget(parent), text_(text)
{
    setFont(font);
    setColor([tone](const HalvoraEnvironment& env) { return toneColor(tone, env); });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QFont HalvoraLabel::systemFont(qreal points, QFont::Weight weight)
{
    HalvoraTypeSpec spec;
    spec.size = points;
    QFont f = spec.font();
    f.setWeight(weight);
    return f;
}

QColor HalvoraLabel::toneColor(Tone tone, bool dark)
{
    using Role = HalvoraSystemColor::Role;
    switch (tone) {
    case Tone::primary: return HalvoraSystemColor::color(Role::label, dark);
    case Tone::secondary: return HalvoraSystemColor::color(Role::secondaryLabel, dark);
    case Tone::tertiary: return HalvoraSystemColor::color(Role::tertiaryLabel, dark);
    }
    return {};
}

QColor HalvoraLabel::toneColor(Tone tone, const HalvoraEnvironment& env)
{
    // The theme's own text levels, as they read on its fills.
    using Token = HalvoraThemeColor::Token;
    const HalvoraPalette palette = HalvoraTheme::theme(env.themeID).palette(env.isDark());
    switch (tone) {
    case Tone::primary: return HalvoraThemeColor::readable(Token::text, palette);
    case Tone::secondary: return HalvoraThemeColor::readable(Token::textSecondary, palette);
    case Tone::tertiary: return HalvoraThemeColor::readable(Token::textTertiary, palette);
    }
    return {};
}

void HalvoraLabel::setText(const QString& text)
{
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void HalvoraLabel::setColor(ColorFor color)
{
    color_ = std::move(color);
    update();
}

QColor HalvoraLabel::currentColor() const { return color_(HalvoraEnvironment::of(this)); }

void HalvoraLabel::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

void HalvoraLabel::setWrapWidth(int width)
{
    wrapWidth_ = width;
    setSizePolicy(QSizePolicy::Preferred, width > 0 ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    updateGeometry();
}

QSize HalvoraLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    if (wrapWidth_ > 0) {
        const QRectF box = metrics.boundingRect(QRectF(0, 0, wrapWidth_, 10000), Qt::TextWordWrap | alignment_, text_);
        return QSize(static_cast<int>(std::ceil(box.width())), static_cast<int>(std::ceil(box.height())));
    }
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))) + 1,
                 static_cast<int>(std::ceil(metrics.height())));
}

int HalvoraLabel::heightForWidth(int width) const
{
    const QFontMetricsF metrics(font());
    const int w = wrapWidth_ > 0 ? std::min(width, wrapWidth_) : width;
    return static_cast<int>(std::ceil(metrics.boundingRect(QRectF(0, 0, w, 10000), Qt::TextWordWrap, text_).height()));
}

void HalvoraLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(currentColor());
    QRectF area = rect();
    if (wrapWidth_ > 0 && area.width() > wrapWidth_) {
        const qreal x = alignment_ & Qt::AlignHCenter ? (area.width() - wrapWidth_) / 2 : 0;
        area = QRectF(x, 0, wrapWidth_, area.height());
    }
    p.drawText(area, static_cast<int>(alignment_) | (wrapWidth_ > 0 ? Qt::TextWordWrap : 0), text_);
}

}  // namespace zentrol

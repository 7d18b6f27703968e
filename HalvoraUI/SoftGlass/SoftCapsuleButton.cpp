#include "halvora/SoftCapsuleButton.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "halvora/HalvoraContrast.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraThemeColor.h"
#include "halvora/SoftLayerEffect.h"

namespace zentrol {

namespace {
constexpr qreal keycapSpacing = 6;
}

QFont SoftKeycap::font() { return HalvoraLabel::systemFont(SoftGlass::Typography::keycap); }

qreal SoftKeycap::width(const QString& symbol) { return QFontMetricsF(font()).horizontalAdvance(symbol); }

void SoftKeycap::paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& foreground)
{
    painter.save();
    painter.setFont(font());
    painter.setOpacity(painter.opacity() * 0.55);
    painter.setPen(foreground);
    painter.drawText(rect, Qt::AlignCenter, symbol);
    painter.restore();
}

SoftCapsuleButton::Metrics SoftCapsuleButton::metrics(Size size)
{
    switch (size) {
    case Size::small: return {12, 10, SoftGlass::Size::controlSmall};
    case Size::regular: return {13, 12, SoftGlass::Size::controlRegular};
    case Size::large: return {13.5, 16, SoftGlass::Size::controlLarge};
    }
    return {13, 12, SoftGlass::Size::controlRegular};
}

SoftCapsuleButton::SoftCapsuleButton(const QString& text, Prominence prominence, Size size,
                                     std::optional<QString> keycap, QWidget* parent)
    : SoftButtonBase(parent), prominence_(prominence), size_(size), keycap_(std::move(keycap))
{
    setText(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    restyle();
}

void SoftCapsuleButton::setProminence(Prominence p)
{
    prominence_ = p;
    restyle();
}

void SoftCapsuleButton::setCapsuleSize(Size s)
{
    size_ = s;
    restyle();
}

void SoftCapsuleButton::setKeycap(std::optional<QString> keycap)
{
    keycap_ = std::move(keycap);
    restyle();
}

void SoftCapsuleButton::restyle()
{
    setFont(HalvoraLabel::systemFont(metrics(size_).fontSize,
                                     prominence_ == Prominence::secondary ? QFont::Normal : QFont::Medium));
    updateGeometry();
    update();
}

QSize SoftCapsuleButton::sizeHint() const
{
    const auto m = metrics(size_);
    qreal width = QFontMetricsF(font()).horizontalAdvance(text()) + 2 * m.horizontalPadding;
    if (keycap_) width += keycapSpacing + SoftKeycap::width(*keycap_);
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(m.height));
}

SoftCapsuleButton::Look SoftCapsuleButton::look() const
{
    const auto env = environment();
    const bool dark = env.isDark();
    const qreal h = hoverProgress();
    Look l;
    switch (prominence_) {
    case Prominence::primary:
        l.foreground = SoftGlass::Palette::opaque(dark ? 0x151515 : 0xFFFFFF);
        l.fill = mix(SoftGlass::Palette::ink(dark),
                     SoftGlass::Palette::opaque(dark ? SoftGlass::Palette::inkHoverDark : SoftGlass::Palette::inkHoverLight), h);
        l.shadow = {{dark ? 0.30 : 0.12, 1.5, 1}, {dark ? 0.30 : 0.10, 6, 5}};
        break;
    case Prominence::accent: {
        const QColor tint = env.tintColor();
        // White, or the theme's dark ink where white would not read on its accent.
        l.foreground = HalvoraThemeColor::textOn(tint, this);
        l.fill = tint;
        if (h > 0) {
            // Brighten by 0.05 towards white, as the platform's brightness does.
            auto up = [h](float c) { return static_cast<float>(std::min(1.0, c + 0.05 * h)); };
            l.fill = QColor::fromRgbF(up(tint.redF()), up(tint.greenF()), up(tint.blueF()), tint.alphaF());
        }
        l.shadow = {{dark ? 0.30 : 0.10, 1.5, 1}, {dark ? 0.30 : 0.08, 6, 5}};
        break;
    }
    case Prominence::secondary: {
        const SoftFillRole role = isDown() ? SoftFillRole::pressed : SoftFillRole::rest;
        l.fill = isDown() ? SoftGlass::Palette::fill(role, dark, env.increasedContrast)
                          : mix(SoftGlass::Palette::fill(SoftFillRole::rest, dark, env.increasedContrast),
                                SoftGlass::Palette::fill(SoftFillRole::hover, dark, env.increasedContrast), h);
        // Faint at rest, stronger under the pointer, and never fainter than
        // reads on the capsule over any of the theme's fills.
        l.foreground = HalvoraContrast::atLeastOnFills(this, dark ? QColor(Qt::white) : QColor(Qt::black), 0.55 + 0.2 * h,
                                                       l.fill, HalvoraContrast::text * HalvoraContrast::smallTextMargin);
        if (env.increasedContrast) l.border = dark ? SoftRGBA::white(0.28) : SoftRGBA::black(0.22);
        break;
    }
    }
    if (!isEnabled())
        l.opacity = 0.45;
    else if (isDown() && env.reduceMotion)
        l.opacity = 0.8;
    return l;
}

void SoftCapsuleButton::paintEvent(QPaintEvent*)
{
    const Look l = look();
    SoftLayerEffect::of(this)->setSurface(-1, l.shadow, l.fill.alpha() < 255);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(l.opacity);
    const QRectF r = rect();
    const qreal radius = r.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(l.fill);
    p.drawRoundedRect(r, radius, radius);
    if (l.border) {
        p.setPen(QPen(l.border->color(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    }
    const QFontMetricsF m(font());
    const qreal textWidth = m.horizontalAdvance(text());
    const qreal capWidth = keycap_ ? keycapSpacing + SoftKeycap::width(*keycap_) : 0;
    const qreal x = (r.width() - textWidth - capWidth) / 2;
    p.setFont(font());
    p.setPen(l.foreground);
    p.drawText(QRectF(x, 0, textWidth, r.height()), Qt::AlignCenter | Qt::TextSingleLine, text());
    if (keycap_)
        SoftKeycap::paint(p, QRectF(x + textWidth + keycapSpacing, 0, capWidth - keycapSpacing, r.height()), *keycap_,
                          l.foreground);
}

}  // namespace zentrol

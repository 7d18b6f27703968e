#include "halvora/HalvoraButton.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "halvora/HalvoraContrast.h"
#include "halvora/HalvoraFlat.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraMotion.h"
#include "halvora/HalvoraSymbol.h"
#include "halvora/HalvoraThemeColor.h"
#include "halvora/SoftLayerEffect.h"

namespace zentrol {

HalvoraButton::HalvoraButton(const QString& text, Kind kind, QWidget* parent) : SoftButtonBase(parent), kind_(kind)
{
    setText(text);
    setFont(HalvoraLabel::systemFont(13, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

namespace {

constexpr qreal symbolGap = 6;

qreal symbolSide(const QFont& font) { return HalvoraSymbol::side(font.pointSizeF()); }

}  // namespace

void HalvoraButton::setSymbol(const QString& name)
{
    if (name == symbol_) return;
    symbol_ = name;
    updateGeometry();
    update();
}

QSize HalvoraButton::sizeHint() const
{
    const QFontMetricsF m(font());
    const qreal symbol = symbol_.isEmpty() ? 0 : symbolSide(font()) + symbolGap;
    return QSize(static_cast<int>(std::ceil(m.horizontalAdvance(text()) + symbol)) + 28,
                 static_cast<int>(std::ceil(m.height())) + 14);
}

namespace {

// A theme's own neutral: its text colour washed over its card colour, so a
// button sits in the theme's hue; the kit's grey where the theme has none.
QColor quietFill(const HalvoraPalette& palette, bool dark, bool hovered)
{
    using Token = HalvoraThemeColor::Token;
    if (!palette.text || !palette.surface) return HalvoraFlat::controlFill(dark, hovered);
    QColor wash = HalvoraThemeColor::color(Token::text, palette);
    wash.setAlphaF(dark ? (hovered ? 0.2f : 0.12f) : (hovered ? 0.11f : 0.05f));
    return HalvoraContrast::over(HalvoraThemeColor::color(Token::surface, palette), wash);
}

}  // namespace

HalvoraButton::Look HalvoraButton::look() const
{
    const auto env = environment();
    const bool dark = env.isDark();
    const bool ic = env.increasedContrast;
    const bool hover = hovered();
    Look l;
    const HalvoraPalette palette = HalvoraThemeColor::palette(this);
    // A title in the kit's 13-point medium reads at 4.5:1 on the button's own fill.
    const double reads = HalvoraContrast::text;
    if (kind_ == Kind::prominent) {
        l.fill = env.accent.dark;
        l.overlay = QColor(255, 255, 255, hover && !ic ? qRound(0.1 * 255) : 0);
        l.text = HalvoraThemeColor::textOn(l.fill, palette);
    } else if (kind_ == Kind::quiet) {
        l.fill = quietFill(palette, dark, hover);
        l.text = HalvoraContrast::readableOnEach(HalvoraThemeColor::resolve(HalvoraThemeColor::Token::text, this),
                                                 {l.fill}, reads);
    } else {
        // The title stays the kit's red. In dark, lightening the red would
        // turn it pink: the fill, tinted with the red, is darkened within its
        // own hue instead, as far as the red needs to read on it. In light a
        // red darkened within its hue stays red.
        const QColor red = dark ? QColor(0xFF453A) : QColor(0xD70015);
        l.fill = quietFill(palette, dark, hover);
        if (dark) l.fill = HalvoraContrast::fillUnder(red, l.fill, hover ? 0.2 : 0.12, reads);
        l.text = HalvoraContrast::readableOnEach(red, {l.fill}, reads);
    }
    if (kind_ != Kind::prominent || ic) {
        l.border = HalvoraFlat::hairline(dark, ic);
        l.borderWidth = ic ? 1 : HalvoraFlat::hairlineWidth;
    }
    l.shadow = HalvoraFlat::elevation(dark, kind_ == Kind::prominent && isEnabled());
    l.opacity = isEnabled() ? 1 : 0.45;
    return l;
}

qreal HalvoraButton::pressedScale(const HalvoraEnvironment& env) const { return env.reduceMotion ? 1 : 0.97; }

std::optional<SoftMotionCurve> HalvoraButton::pressCurve(bool, const HalvoraEnvironment& env) const
{
    if (env.reduceMotion) return std::nullopt;
    return SoftMotionCurve::springCurve(HalvoraMotion::quick);
}

void HalvoraButton::paintEvent(QPaintEvent*)
{
    const Look l = look();
    SoftLayerEffect::of(this)->setSurface(cornerRadius, l.shadow, l.fill.alpha() < 255);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(l.opacity);
    const QRectF r = rect();
    p.setPen(Qt::NoPen);
    p.setBrush(l.fill);
    p.drawRoundedRect(r, cornerRadius, cornerRadius);
    if (l.overlay.alpha() > 0) {
        p.setBrush(l.overlay);
        p.drawRoundedRect(r, cornerRadius, cornerRadius);
    }
    if (l.borderWidth > 0) {
        const qreal h = l.borderWidth / 2;
        p.setPen(QPen(l.border, l.borderWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(h, h, -h, -h), cornerRadius - h, cornerRadius - h);
    }
    p.setFont(font());
    if (symbol_.isEmpty()) {
        p.setPen(l.text);
        p.drawText(r, Qt::AlignCenter, text());
        return;
    }
    // The symbol and the title centred together.
    const qreal side = symbolSide(font());
    const qreal title = QFontMetricsF(font()).horizontalAdvance(text());
    const qreal left = (r.width() - side - symbolGap - title) / 2;
    HalvoraSymbol::paint(p, symbol_, QRectF(left, (r.height() - side) / 2, side, side), font().pointSizeF(), l.text);
    p.setPen(l.text);
    p.drawText(QRectF(left + side + symbolGap, 0, title + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace zentrol

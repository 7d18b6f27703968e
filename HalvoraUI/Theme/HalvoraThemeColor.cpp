#include "halvora/HalvoraThemeColor.h"

#include <atomic>

#include "halvora/HalvoraContrast.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraSystemColor.h"
#include "halvora/HalvoraTheme.h"
#include "halvora/HalvoraThemeStore.h"

namespace zentrol {

namespace {

using Token = HalvoraThemeColor::Token;
using Role = HalvoraSystemColor::Role;

std::atomic<HalvoraThemeColor::Defaults> appDefaults{nullptr};

QColor opaque(uint32_t rgb) { return QColor::fromRgb(0xFF000000u | rgb); }

Role platformRole(Token token)
{
    switch (token) {
    case Token::background: return Role::windowBackground;
    case Token::sidebar: return Role::underPageBackground;
    case Token::surface: return Role::controlBackground;
    case Token::elevated: return Role::textBackground;
    case Token::text: return Role::label;
    case Token::textSecondary: return Role::secondaryLabel;
    case Token::textTertiary: return Role::tertiaryLabel;
    case Token::separator: return Role::separator;
    case Token::accent: return Role::controlAccent;
    }
    return Role::label;
}

// The app's colour for the role, else the platform's.
QColor unsetColor(Token token, bool dark)
{
    if (const auto defaults = appDefaults.load(std::memory_order_acquire))
        if (auto c = defaults(token, dark)) return *c;
    return HalvoraSystemColor::color(platformRole(token), dark);
}

bool isTextLevel(Token token)
{
    return token == Token::text || token == Token::textSecondary || token == Token::textTertiary;
}

// Text aims this high on a theme's fills: small type at 1x shows its full
// colour in few of its pixels.
constexpr double textContrast = HalvoraContrast::text * HalvoraContrast::smallTextMargin;

// `ink`, a text level of `palette`, as it reads on each of the palette's fills.
QColor readableOnFills(const QColor& ink, const HalvoraPalette& palette)
{
    const auto fill = [&](Token t) { return HalvoraThemeColor::color(t, palette); };
    return HalvoraContrast::readableOnEach(
        ink, {fill(Token::background), fill(Token::sidebar), fill(Token::surface), fill(Token::elevated)}, textContrast);
}

}  // namespace

HalvoraThemeColor::Defaults HalvoraThemeColor::setDefaults(Defaults defaults)
{
    return appDefaults.exchange(defaults, std::memory_order_acq_rel);
}

std::optional<QColor> HalvoraThemeColor::paletteColor(Token token, const HalvoraPalette& p)
{
    std::optional<uint32_t> rgb;
    switch (token) {
    case Token::background: rgb = p.background; break;
    case Token::sidebar: rgb = p.sidebar; break;
    case Token::surface: rgb = p.surface; break;
    case Token::elevated: rgb = p.elevated; break;
    case Token::text: rgb = p.text; break;
    case Token::textSecondary: rgb = p.textSecondary; break;
    case Token::textTertiary: rgb = p.textTertiary; break;
    case Token::accent: rgb = p.accent; break;
    case Token::separator:
        if (!p.text) return std::nullopt;
        {
            QColor c = opaque(*p.text);
            c.setAlphaF(static_cast<float>(p.separatorOpacity));
            return c;
        }
    }
    if (!rgb) return std::nullopt;
    return opaque(*rgb);
}

QColor HalvoraThemeColor::color(Token token, const HalvoraPalette& palette)
{
    if (auto c = paletteColor(token, palette)) return *c;
    return unsetColor(token, palette.isDark);
}

QColor HalvoraThemeColor::readable(Token token, const HalvoraPalette& palette)
{
    const QColor c = color(token, palette);
    return isTextLevel(token) ? readableOnFills(c, palette) : c;
}

QColor HalvoraThemeColor::textOn(const QColor& fill, const HalvoraPalette& palette)
{
    const QColor dark = color(palette.isDark ? Token::background : Token::text, palette);
    return HalvoraContrast::onFill(fill, Qt::white, dark, HalvoraContrast::text * HalvoraContrast::smallTextMargin);
}

QColor HalvoraThemeColor::textOn(const QColor& fill, const QWidget* widget) { return textOn(fill, palette(widget)); }

QColor HalvoraThemeColor::readableText(const QColor& ink, const HalvoraPalette& palette)
{
    return readableOnFills(ink, palette);
}

QColor HalvoraThemeColor::accentText(const HalvoraPalette& palette)
{
    return readableText(color(Token::accent, palette), palette);
}

QColor HalvoraThemeColor::accentText(const QWidget* widget) { return accentText(palette(widget)); }

QColor HalvoraThemeColor::textOnWash(const QColor& color, qreal wash, const HalvoraPalette& palette)
{
    const auto fill = [&](Token t) { return HalvoraThemeColor::color(t, palette); };
    return HalvoraContrast::readableOnWash(
        color, wash, {fill(Token::background), fill(Token::sidebar), fill(Token::surface), fill(Token::elevated)},
        textContrast);
}

QColor HalvoraThemeColor::textOnWash(const QColor& color, qreal wash, const QWidget* widget)
{
    return textOnWash(color, wash, palette(widget));
}

HalvoraPalette HalvoraThemeColor::palette(const QWidget* widget)
{
    const auto env = HalvoraEnvironment::of(widget);
    return HalvoraTheme::theme(env.themeID).palette(env.isDark());
}

QColor HalvoraThemeColor::resolve(Token token, const QWidget* widget) { return readable(token, palette(widget)); }

QColor HalvoraThemeColor::resolve(Token token, const QColor& fallback, const QWidget* widget)
{
    const HalvoraPalette p = palette(widget);
    const QColor c = paletteColor(token, p).value_or(fallback);
    return isTextLevel(token) ? readableOnFills(c, p) : c;
}

QColor HalvoraThemeColor::dynamicColor(Token token, bool dark)
{
    return readable(token, HalvoraThemeStore::registeredTheme().palette(dark));
}

QColor HalvoraThemeColor::dynamicColor(Token token, const QColor& fallback, bool dark)
{
    const HalvoraPalette p = HalvoraThemeStore::registeredTheme().palette(dark);
    const QColor c = paletteColor(token, p).value_or(fallback);
    return isTextLevel(token) ? readableOnFills(c, p) : c;
}

}  // namespace zentrol

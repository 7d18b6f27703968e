#include "halvora/HalvoraThemeColor.h"

#include <atomic>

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

HalvoraPalette HalvoraThemeColor::palette(const QWidget* widget)
{
    const auto env = HalvoraEnvironment::of(widget);
    return HalvoraTheme::theme(env.themeID).palette(env.isDark());
}

QColor HalvoraThemeColor::resolve(Token token, const QWidget* widget) { return color(token, palette(widget)); }

QColor HalvoraThemeColor::resolve(Token token, const QColor& fallback, const QWidget* widget)
{
    if (auto c = paletteColor(token, palette(widget))) return *c;
    return fallback;
}

QColor HalvoraThemeColor::dynamicColor(Token token, bool dark)
{
    const HalvoraTheme theme = HalvoraThemeStore::registeredTheme();
    if (auto c = paletteColor(token, theme.palette(dark))) return *c;
    return unsetColor(token, dark);
}

QColor HalvoraThemeColor::dynamicColor(Token token, const QColor& fallback, bool dark)
{
    const HalvoraTheme theme = HalvoraThemeStore::registeredTheme();
    if (auto c = paletteColor(token, theme.palette(dark))) return *c;
    return fallback;
}

}  // namespace zentrol

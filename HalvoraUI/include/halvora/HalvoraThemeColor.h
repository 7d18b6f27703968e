#pragma once

#include <QColor>

#include <array>
#include <optional>
#include <string_view>

#include "core/common/EnumRaw.h"
#include "halvora/HalvoraPalette.h"

class QWidget;

namespace zentrol {

class HalvoraTheme;

// The nine colour roles of a theme: the palette's colour where it sets one,
// the app's own where it has set defaults, the platform's colour otherwise.
struct HalvoraThemeColor {
    enum class Token { background, sidebar, surface, elevated, text, textSecondary, textTertiary, separator, accent };

    // The app's colour for a role that its theme's palette leaves open.
    using Defaults = std::optional<QColor> (*)(Token token, bool dark);
    // Makes `defaults` answer before the platform (none: the platform again)
    // and answers the ones it replaces. Read on any thread.
    static Defaults setDefaults(Defaults defaults);

    // The palette's own colour for the role, if it has one.
    static std::optional<QColor> paletteColor(Token token, const HalvoraPalette& palette);
    // The role's colour in `palette`, the platform's when the palette has none.
    static QColor color(Token token, const HalvoraPalette& palette);

    // The role as it is drawn: a text level lighter on a dark palette and
    // darker on a light one, within its hue, only as far as it must go to
    // read on each of the palette's fills (background, sidebar, surface,
    // elevated); any other role its `color`.
    static QColor readable(Token token, const HalvoraPalette& palette);
    // Text on an opaque `fill` of the theme (its accent, a selection):
    // white, or the palette's darkest ink where that stands out more, moved
    // within its hue until it reads.
    static QColor textOn(const QColor& fill, const HalvoraPalette& palette);
    static QColor textOn(const QColor& fill, const QWidget* widget);
    // The accent where it is read as text (a sorted column's title, a link,
    // a number set in it): the accent as it is where it reads on each of the
    // palette's fills as the text levels do, else moved within its hue as
    // far as it must go. What is filled with the accent keeps the accent.
    static QColor accentText(const HalvoraPalette& palette);
    // Any `ink` read as text on the palette's fills, as the levels are.
    static QColor readableText(const QColor& ink, const HalvoraPalette& palette);
    static QColor accentText(const QWidget* widget);
    // A word in `color` on a chip or badge filled with `color` at `wash`,
    // over any of the palette's fills, read as the text levels are.
    static QColor textOnWash(const QColor& color, qreal wash, const HalvoraPalette& palette);
    static QColor textOnWash(const QColor& color, qreal wash, const QWidget* widget);

    // The palette of the widget's theme (its `themeID`) for its scheme.
    static HalvoraPalette palette(const QWidget* widget);
    // The role resolved where `widget` is drawn, text levels `readable`.
    static QColor resolve(Token token, const QWidget* widget);
    // As `resolve`, but the caller's colour replaces the platform's.
    static QColor resolve(Token token, const QColor& fallback, const QWidget* widget);

    // The role from the registered theme for an appearance, text levels
    // `readable`: safe on any thread, re-read at every call.
    static QColor dynamicColor(Token token, bool dark);
    // As `dynamicColor`, but the caller's colour replaces the platform's.
    static QColor dynamicColor(Token token, const QColor& fallback, bool dark);
};

constexpr std::string_view rawValue(HalvoraThemeColor::Token t)
{
    using T = HalvoraThemeColor::Token;
    switch (t) {
    case T::background: return "background";
    case T::sidebar: return "sidebar";
    case T::surface: return "surface";
    case T::elevated: return "elevated";
    case T::text: return "text";
    case T::textSecondary: return "textSecondary";
    case T::textTertiary: return "textTertiary";
    case T::separator: return "separator";
    case T::accent: return "accent";
    }
    return "background";
}

template <>
struct EnumCases<HalvoraThemeColor::Token> {
    using T = HalvoraThemeColor::Token;
    static constexpr std::array all{T::background, T::sidebar, T::surface, T::elevated, T::text,
                                    T::textSecondary, T::textTertiary, T::separator, T::accent};
};

}  // namespace zentrol

#pragma once

#include <QColor>
#include <QFont>

#include <array>
#include <optional>
#include <string_view>

#include "core/common/EnumRaw.h"
#include "core/common/StatusLevel.h"
#include "core/status/ChartHistory.h"
#include "core/system/DisplayUnits.h"
#include "halvora/HalvoraPalette.h"
#include "halvora/HalvoraThemeColor.h"
#include "halvora/HalvoraType.h"

class QPainter;
class QRectF;
class QWidget;

namespace zentrol {

class SettingsStore;

// The status and chart colour set the user picked.
enum class HUDPalette { standard, colorBlind, monochrome };
constexpr std::string_view rawValue(HUDPalette p)
{
    switch (p) {
    case HUDPalette::standard: return "standard";
    case HUDPalette::colorBlind: return "colorBlind";
    case HUDPalette::monochrome: return "monochrome";
    }
    return "standard";
}
template <>
struct EnumCases<HUDPalette> {
    static constexpr std::array all{HUDPalette::standard, HUDPalette::colorBlind, HUDPalette::monochrome};
};

// Regular or compact row heights, insets and number fonts.
enum class HUDDensity { regular, compact };
constexpr std::string_view rawValue(HUDDensity d) { return d == HUDDensity::compact ? "compact" : "regular"; }
template <>
struct EnumCases<HUDDensity> {
    static constexpr std::array all{HUDDensity::regular, HUDDensity::compact};
};

// The user's appearance choices that the theme reads from the settings. One
// process-wide current value, set from the settings at start-up and on every
// change of their keys (follow), so every open window restyles at once.
struct HUDAppearance {
    HUDPalette palette = HUDPalette::standard;
    HUDDensity density = HUDDensity::regular;
    NumberFontChoice numberStyle = NumberFontChoice::system;
    ChartLength chartLength = ChartLength::twoMinutes;

    struct Keys {
        static constexpr std::string_view palette = "zentrol.appearance.palette";
        static constexpr std::string_view density = "zentrol.appearance.density";
        static constexpr std::string_view numberFont = "zentrol.appearance.numberFont";
        static constexpr std::string_view chartLength = "zentrol.appearance.chartLength";
    };

    // Values that are not a case (or a chart length other than 120, 300 or 900) read as the default.
    static HUDAppearance fromSettings(const SettingsStore& settings);
    static HUDAppearance current();
    static void setCurrent(const HUDAppearance& appearance);
    // Reads the settings now and again whenever one of the keys (or a unit
    // key) changes, then repaints every window. Once per store.
    static void follow(SettingsStore& settings);

    friend bool operator==(const HUDAppearance&, const HUDAppearance&) = default;
};

// The stored number font; the system font when the key is missing or names no choice.
NumberFontChoice storedNumberFont(const SettingsStore& settings);
// The stored units (a value that is not exactly a case counts as the
// default) with the machine's active processor count, at least 1.
DisplayUnits storedDisplayUnits(const SettingsStore& settings);

// The one styling value every view of the app draws with: colours, status
// and chart series colours, and number fonts. Built where a view paints
// (HUDTheme::of) from the kit's environment (scheme, contrast, theme palette),
// the user's appearance choices and display units. A plain value.
struct HUDTheme {
    bool dark = true;
    HUDPalette palette = HUDPalette::standard;
    HUDDensity density = HUDDensity::regular;
    bool increasedContrast = false;
    NumberFontChoice numberStyle = NumberFontChoice::system;
    DisplayUnits units;
    ChartLength chartLength = ChartLength::twoMinutes;
    std::optional<HalvoraPalette> themePalette;  // absent only in the default theme

    // Dark, standard, regular, standard contrast, system numbers, default
    // units, two-minute charts, no kit palette.
    static HUDTheme defaultTheme() { return {}; }
    // The theme where `widget` is drawn.
    static HUDTheme of(const QWidget* widget);
    // This app's colour for a kit role that the theme's palette leaves open,
    // so the kit's own pieces and Qt's widgets match the views.
    static std::optional<QColor> defaultColor(HalvoraThemeColor::Token token, bool dark);

    QColor background() const;
    QColor surface() const;
    QColor elevated() const;
    QColor sidebar() const;
    QColor text() const;
    // The theme's lower text levels as they read on each of its fills: the
    // level's own colour, moved within its hue only where it must be.
    QColor textSecondary() const;
    QColor textTertiary() const;
    // Text on an opaque `fill` (the accent, a selection): white, or the
    // theme's darkest ink where that stands out more, moved until it reads.
    QColor textOn(const QColor& fill) const;
    QColor accent() const;
    // The accent read as text: as it is where it reads on each of the
    // theme's fills as the text levels do, else moved within its hue.
    QColor accentText() const;
    // A word in `color` on a chip or badge filled with `color` at `wash`, on
    // any of the theme's fills: the colour as it is where it reads there,
    // else moved within its hue.
    QColor textOnWash(const QColor& color, qreal wash) const;
    QColor faintFill() const;
    QColor stroke() const;
    QColor levelColor(StatusLevel level) const;
    // The level's colour for a status word on `behind`: the same hue, darker
    // or lighter only as far as text needs to read (4.5:1).
    QColor levelTextColor(StatusLevel level, const QColor& behind) const;
    // The same for a word that may sit on any of the theme's fills.
    QColor levelTextColor(StatusLevel level) const;
    QColor seriesColor(bool secondary) const;
    // The hairline width of panels and cards: 1 point with increased contrast, else 0.5.
    qreal hairline() const { return increasedContrast ? 1.0 : 0.5; }

    // The style's size (unscaled) in the user's number design with tabular
    // digits, at the given weight or the style's own.
    QFont numberFont(HalvoraType::Style style, std::optional<HalvoraFontWeight> weight = std::nullopt) const;
    // The font a lone placeholder dash is set in: `font` made bold. A
    // regular dash's stroke is thinner than a pixel at 1x and shows only part
    // of its colour; a bold one fills its pixel row.
    static QFont placeholderFont(QFont font);
    // Draws one line of `text` in `box` as QPainter::drawText does, in the
    // painter's font and pen, with each placeholder dash in it set in the
    // `placeholderFont`.
    static void drawText(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text);
    // A number font of an explicit size.
    QFont numberFont(qreal size, HalvoraFontWeight weight) const;

private:
    QColor ink() const;
    QColor ownTextSecondary() const;
    QColor ownTextTertiary() const;
    QColor readable(const QColor& level) const;
    std::optional<QColor> paletteColor(std::optional<uint32_t> HalvoraPalette::*field) const;
};

}  // namespace zentrol

#pragma once

#include <QColor>
#include <QtGlobal>

#include <cstdint>

namespace zentrol {

// An sRGB colour with opacity, each channel 0…1.
struct SoftRGBA {
    double red = 0;
    double green = 0;
    double blue = 0;
    double opacity = 1;

    // Channels from a packed 0xRRGGBB (the top byte is ignored).
    static SoftRGBA fromHex(uint32_t hex, double opacity);
    static SoftRGBA hex(uint32_t packed, double opacity) { return fromHex(packed, opacity); }
    static SoftRGBA black(double opacity) { return {0, 0, 0, opacity}; }
    static SoftRGBA white(double opacity) { return {1, 1, 1, opacity}; }

    QColor color() const;

    // Plain Double comparison: a NaN channel is never equal.
    friend bool operator==(const SoftRGBA&, const SoftRGBA&) = default;
};

enum class SoftFillRole;

// The glass family's scale: every surface and control takes its lengths,
// font sizes and colours from here.
namespace SoftGlass {

namespace Radius {
inline constexpr qreal xs = 8;
inline constexpr qreal sm = 12;
inline constexpr qreal md = 14;
inline constexpr qreal lg = 16;
inline constexpr qreal xl = 18;
inline constexpr qreal xxl = 22;
inline constexpr qreal xxxl = 28;
// The same radii named by what they round.
inline constexpr qreal control = xs;
inline constexpr qreal group = sm;
inline constexpr qreal field = md;
inline constexpr qreal card = lg;
inline constexpr qreal dock = xl;
inline constexpr qreal panel = xxl;
inline constexpr qreal hud = xxxl;
// The radius of a shape drawn `inset` points inside one of radius `outer`.
constexpr qreal concentric(qreal outer, qreal inset, qreal minimum)
{
    return minimum <= outer - inset ? outer - inset : minimum;
}
}  // namespace Radius

namespace Spacing {
inline constexpr qreal xxs = 2;
inline constexpr qreal xs = 4;
inline constexpr qreal sm = 8;
inline constexpr qreal md = 12;
inline constexpr qreal lg = 16;
inline constexpr qreal xl = 20;
inline constexpr qreal xxl = 24;
inline constexpr qreal xxxl = 28;
// Short names of the same steps.
inline constexpr qreal s = sm;
inline constexpr qreal m = md;
inline constexpr qreal l = lg;
}  // namespace Spacing

namespace Size {
inline constexpr qreal icon = 13;
inline constexpr qreal controlSmall = 24;
inline constexpr qreal controlRegular = 28;
inline constexpr qreal controlLarge = 33;
inline constexpr qreal segment = 26;
inline constexpr qreal hairline = 0.5;
inline constexpr qreal hairlineContrast = 1;
// The same sizes named by what they size.
inline constexpr qreal iconButton = controlRegular;  // an icon button's diameter
inline constexpr qreal iconGlyph = icon;             // the glyph inside it
inline constexpr qreal capsuleSmall = controlSmall;
inline constexpr qreal capsuleRegular = controlRegular;
inline constexpr qreal capsuleLarge = controlLarge;
inline constexpr qreal segmentHeight = segment;
inline constexpr qreal hairlineIncreasedContrast = hairlineContrast;
}  // namespace Size

namespace Typography {
inline constexpr qreal body = 13;
inline constexpr qreal caption = 11;
inline constexpr qreal label = 12;
inline constexpr qreal keycap = 11;
inline constexpr qreal meta = caption;
inline constexpr qreal timestamp = label;
}  // namespace Typography

namespace Palette {
inline constexpr uint32_t panelLight = 0xF6F6F5;
inline constexpr uint32_t panelDark = 0x282827;
inline constexpr uint32_t cardLight = 0xFFFFFF;
inline constexpr uint32_t cardDark = 0x2A2A29;
inline constexpr uint32_t inkLight = 0x151515;
inline constexpr uint32_t inkDark = 0xECECEA;
inline constexpr uint32_t inkHoverLight = 0x262626;
inline constexpr uint32_t inkHoverDark = 0xDBDBD9;
inline constexpr uint32_t positiveLight = 0x34C759;
inline constexpr uint32_t positiveDark = 0x30D158;
// The same pairs by the names of what they colour.
inline constexpr uint32_t surfaceLight = panelLight;
inline constexpr uint32_t surfaceDark = panelDark;
inline constexpr uint32_t activeLight = positiveLight;
inline constexpr uint32_t activeDark = positiveDark;

QColor opaque(uint32_t hex);
QColor panel(bool isDark);
QColor card(bool isDark);
QColor ink(bool isDark);
QColor positive(bool isDark);
// The neutral tint of a control's background: white in dark, black in light.
QColor fill(SoftFillRole role, bool isDark, bool increasedContrast);
}  // namespace Palette

// A panel drawn solid instead of glass, a card, ink (and a primary capsule's
// fill at rest) and the active colour: opaque sRGB, the dark member of each
// pair in the dark appearance.
inline QColor solidSurface(bool dark) { return Palette::panel(dark); }
inline QColor cardSurface(bool dark) { return Palette::card(dark); }
inline QColor ink(bool dark) { return Palette::ink(dark); }
inline QColor inkHover(bool dark) { return Palette::opaque(dark ? Palette::inkHoverDark : Palette::inkHoverLight); }
inline QColor activeColor(bool dark) { return Palette::positive(dark); }

// The corner radius of a shape `inset` points inside one of radius `outer`,
// never below `minimum`.
constexpr qreal concentric(qreal outer, qreal inset, qreal minimum) { return Radius::concentric(outer, inset, minimum); }

}  // namespace SoftGlass

}  // namespace zentrol

#pragma once

#include <QtGlobal>

#include <array>
#include <optional>

#include "halvora/SoftGlass.h"

class QWidget;

namespace zentrol {

// What a glass surface is drawn as. Liquid glass needs the platform's glass
// effect, which no desktop here has: surfaces are translucent material or,
// under reduce transparency, solid.
enum class SoftSurfaceKind { liquidGlass, material, solid };

// Always false here: there is no platform glass effect to draw with.
bool softLiquidGlassAvailable();
SoftSurfaceKind softSurfaceKind(bool reduceTransparency, bool liquidGlassAvailable, bool allowsLiquidGlass);

// The requested look of a glass panel.
enum class SoftGlassMaterial { regular, thin, clear };

// The edges of a surface: a stroke just inside the shape and one just
// outside it, either of which may be absent.
struct SoftHairline {
    qreal width = SoftGlass::Size::hairline;
    std::optional<SoftRGBA> inner;
    std::optional<SoftRGBA> outer;

    static SoftHairline standard(SoftSurfaceKind surface, bool isDark, bool increasedContrast);

    friend bool operator==(const SoftHairline&, const SoftHairline&) = default;
};

// One black shadow: opacity, blur radius and downward offset.
struct SoftShadowLayer {
    double opacity = 0;
    qreal radius = 0;
    qreal y = 0;

    static constexpr SoftShadowLayer none() { return {}; }
    friend bool operator==(const SoftShadowLayer&, const SoftShadowLayer&) = default;
};

// A tight contact shadow under a wide ambient one.
struct SoftShadow {
    SoftShadowLayer contact;
    SoftShadowLayer ambient;

    static constexpr SoftShadow none() { return {}; }
    bool isVisible() const { return contact.opacity > 0 || ambient.opacity > 0; }
    friend bool operator==(const SoftShadow&, const SoftShadow&) = default;
};

enum class SoftElevation { flat, card, panel, floating };
inline constexpr std::array allSoftElevations{SoftElevation::flat, SoftElevation::card, SoftElevation::panel,
                                              SoftElevation::floating};
SoftShadow softShadow(SoftElevation elevation, bool isDark);

// The neutral tint of a control's background.
enum class SoftFillRole { track, rest, hover, pressed };
inline constexpr std::array allSoftFillRoles{SoftFillRole::track, SoftFillRole::rest, SoftFillRole::hover,
                                             SoftFillRole::pressed};
double softFillOpacity(SoftFillRole role, bool isDark, bool increasedContrast);

// Turns liquid glass off (or back on) for `widget` and everything inside it.
void softGlassAllowsLiquidGlass(QWidget* widget, bool allows);

}  // namespace zentrol

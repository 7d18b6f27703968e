#include "halvora/SoftSurface.h"

#include "halvora/HalvoraEnvironment.h"

namespace zentrol {

bool softLiquidGlassAvailable() { return false; }

SoftSurfaceKind softSurfaceKind(bool reduceTransparency, bool liquidGlassAvailable, bool allowsLiquidGlass)
{
    if (reduceTransparency) return SoftSurfaceKind::solid;
    if (liquidGlassAvailable && allowsLiquidGlass) return SoftSurfaceKind::liquidGlass;
    return SoftSurfaceKind::material;
}

SoftHairline SoftHairline::standard(SoftSurfaceKind surface, bool dark, bool increased)
{
    using SoftGlass::Size::hairline;
    if (increased)
        return {SoftGlass::Size::hairlineContrast, std::nullopt,
                dark ? SoftRGBA::white(0.28) : SoftRGBA::black(0.22)};
    switch (surface) {
    case SoftSurfaceKind::liquidGlass: return {hairline, std::nullopt, std::nullopt};
    case SoftSurfaceKind::material:
        return {hairline, SoftRGBA::white(dark ? 0.16 : 0.60), SoftRGBA::black(dark ? 0.30 : 0.05)};
    case SoftSurfaceKind::solid:
        return {hairline, dark ? SoftRGBA::white(0.09) : SoftRGBA::black(0.08), std::nullopt};
    }
    return {};
}

SoftShadow softShadow(SoftElevation elevation, bool dark)
{
    switch (elevation) {
    case SoftElevation::flat: return SoftShadow::none();
    case SoftElevation::card: return {{dark ? 0.16 : 0.06, 0.75, 0.5}, {dark ? 0.20 : 0.08, 7, 4}};
    case SoftElevation::panel: return {{dark ? 0.20 : 0.05, 1, 1}, {dark ? 0.35 : 0.12, 12, 8}};
    case SoftElevation::floating: return {{dark ? 0.20 : 0.04, 3, 2}, {dark ? 0.40 : 0.12, 18, 12}};
    }
    return SoftShadow::none();
}

double softFillOpacity(SoftFillRole role, bool dark, bool increased)
{
    double base = 0;
    switch (role) {
    case SoftFillRole::track: base = dark ? 0.07 : 0.05; break;
    case SoftFillRole::rest: base = dark ? 0.08 : 0.068; break;
    case SoftFillRole::hover: base = dark ? 0.12 : 0.10; break;
    case SoftFillRole::pressed: base = dark ? 0.16 : 0.14; break;
    }
    return increased ? base + 0.06 : base;
}

void softGlassAllowsLiquidGlass(QWidget* widget, bool allows)
{
    HalvoraEnvironment::modify(widget, [&](HalvoraEnvironmentOverrides& o) { o.allowsLiquidGlass = allows; });
}

}  // namespace zentrol

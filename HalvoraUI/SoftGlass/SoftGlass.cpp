#include "halvora/SoftGlass.h"

#include "halvora/SoftSurface.h"

namespace zentrol {

SoftRGBA SoftRGBA::fromHex(uint32_t hex, double opacity)
{
    return {static_cast<double>((hex >> 16) & 0xFF) / 255.0, static_cast<double>((hex >> 8) & 0xFF) / 255.0,
            static_cast<double>(hex & 0xFF) / 255.0, opacity};
}

QColor SoftRGBA::color() const
{
    auto channel = [](double v) { return static_cast<float>(qBound(0.0, v, 1.0)); };
    return QColor::fromRgbF(channel(red), channel(green), channel(blue), channel(opacity));
}

namespace SoftGlass::Palette {

QColor opaque(uint32_t hex) { return SoftRGBA::fromHex(hex, 1).color(); }
QColor panel(bool isDark) { return opaque(isDark ? panelDark : panelLight); }
QColor card(bool isDark) { return opaque(isDark ? cardDark : cardLight); }
QColor ink(bool isDark) { return opaque(isDark ? inkDark : inkLight); }
QColor positive(bool isDark) { return opaque(isDark ? positiveDark : positiveLight); }

QColor fill(SoftFillRole role, bool isDark, bool increasedContrast)
{
    const double opacity = softFillOpacity(role, isDark, increasedContrast);
    return isDark ? SoftRGBA::white(opacity).color() : SoftRGBA::black(opacity).color();
}

}  // namespace SoftGlass::Palette

}  // namespace zentrol

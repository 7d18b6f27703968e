#include "halvora/HalvoraAccent.h"

#include "halvora/HalvoraEnvironment.h"

namespace zentrol {

QColor HalvoraAccent::color(uint32_t hex, double opacity)
{
    return QColor::fromRgbF(static_cast<float>(((hex >> 16) & 0xFF) / 255.0),
                            static_cast<float>(((hex >> 8) & 0xFF) / 255.0),
                            static_cast<float>((hex & 0xFF) / 255.0), static_cast<float>(opacity));
}

namespace {
HalvoraAccent pair(uint32_t light, uint32_t dark) { return {HalvoraAccent::color(light), HalvoraAccent::color(dark)}; }
}  // namespace

const HalvoraAccent& HalvoraAccent::pink() { static const auto a = pair(0xFF86B8, 0xE62E72); return a; }
const HalvoraAccent& HalvoraAccent::violet() { static const auto a = pair(0x9384FF, 0x5636E6); return a; }
const HalvoraAccent& HalvoraAccent::teal() { static const auto a = pair(0x45E3D3, 0x0B92AE); return a; }
const HalvoraAccent& HalvoraAccent::blue() { static const auto a = pair(0x6FC3FF, 0x2457E6); return a; }
const HalvoraAccent& HalvoraAccent::orange() { static const auto a = pair(0xFFB547, 0xFF6417); return a; }
const HalvoraAccent& HalvoraAccent::green() { static const auto a = pair(0x8AE36E, 0x17A653); return a; }
const HalvoraAccent& HalvoraAccent::red() { static const auto a = pair(0xFF6B6B, 0xD81E5B); return a; }
const HalvoraAccent& HalvoraAccent::purple() { static const auto a = pair(0xD77BFF, 0x8F25DB); return a; }

QLinearGradient HalvoraAccent::gradient(const QRectF& rect) const
{
    QLinearGradient g(rect.topLeft(), rect.bottomRight());
    g.setColorAt(0, dark);
    g.setColorAt(1, dark);
    return g;
}

QColor HalvoraAccent::wash(bool isDark, bool increasedContrast) const
{
    const double opacity = increasedContrast ? (isDark ? 0.35 : 0.2) : (isDark ? 0.25 : 0.12);
    QColor c = dark;
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

void halvoraAccent(QWidget* widget, const HalvoraAccent& accent)
{
    HalvoraEnvironment::modify(widget, [&](HalvoraEnvironmentOverrides& o) {
        o.accent = accent;
        o.tint = accent.dark;
    });
}

}  // namespace zentrol

#include "halvora/HalvoraContrast.h"

#include <algorithm>
#include <cmath>

#include "halvora/HalvoraThemeColor.h"

namespace zentrol {

namespace HalvoraContrast {

namespace {

double contrastChannel(float value)
{
    const double c = value;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double relativeLuminance(const QColor& color)
{
    const QColor c = color.toRgb();
    return 0.2126 * contrastChannel(c.redF()) + 0.7152 * contrastChannel(c.greenF()) +
           0.0722 * contrastChannel(c.blueF());
}

}  // namespace

double ratio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor over(const QColor& under, const QColor& color)
{
    const QColor u = under.toRgb(), c = color.toRgb();
    const float a = c.alphaF();
    return QColor::fromRgbF(c.redF() * a + u.redF() * (1 - a), c.greenF() * a + u.greenF() * (1 - a),
                            c.blueF() * a + u.blueF() * (1 - a));
}

QColor readable(const QColor& ink, const QColor& behind, double least)
{
    const QColor base = over(behind, ink);
    if (ratio(base, behind) >= least) return base;
    // Towards whichever end of the scale stands out more from the fill.
    const bool darker = ratio(behind, Qt::black) >= ratio(behind, Qt::white);
    const QColor hsl = base.toHsl();
    const float hue = hsl.hslHueF(), saturation = hsl.hslSaturationF();
    float lightness = hsl.lightnessF();
    for (int step = 0; step < 256; ++step) {
        lightness = std::clamp(lightness + (darker ? -1.0f : 1.0f) / 255.0f, 0.0f, 1.0f);
        const QColor moved = QColor::fromHslF(std::max(hue, 0.0f), saturation, lightness).toRgb();
        if (ratio(moved, behind) >= least) return moved;
        if (lightness <= 0 || lightness >= 1) break;
    }
    return darker ? QColor(Qt::black) : QColor(Qt::white);
}

QColor atLeast(const QColor& ink, qreal opacity, std::initializer_list<QColor> behind, double least)
{
    QColor c = ink;
    const float full = ink.alphaF();
    for (qreal alpha = std::clamp<qreal>(opacity, 0, 1);; alpha = std::min<qreal>(1, alpha + 0.01)) {
        c.setAlphaF(static_cast<float>(full * alpha));
        const bool reads = std::all_of(behind.begin(), behind.end(),
                                       [&](const QColor& fill) { return ratio(over(fill, c), fill) >= least; });
        if (reads || alpha >= 1) return c;
    }
}

QColor controlEdge(const QWidget* widget, qreal opacity)
{
    using T = HalvoraThemeColor::Token;
    const auto fill = [&](T token) { return HalvoraThemeColor::resolve(token, widget); };
    return atLeast(fill(T::text), opacity, {fill(T::background), fill(T::surface), fill(T::elevated)},
                   graphic * thinMargin);
}

}  // namespace HalvoraContrast

}  // namespace zentrol

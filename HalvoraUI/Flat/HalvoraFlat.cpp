#include "halvora/HalvoraFlat.h"

#include "halvora/HalvoraAccent.h"
#include "halvora/SoftLayerEffect.h"

namespace zentrol::HalvoraFlat {

namespace {
QColor halvoraFlatWithAlpha(Qt::GlobalColor base, double alpha)
{
    QColor c(base);
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}
}  // namespace

QColor surface(bool dark) { return dark ? HalvoraAccent::color(0x27272A) : QColor(Qt::white); }
QColor mutedSurface(bool dark) { return HalvoraAccent::color(dark ? 0x27272A : 0xF4F4F5); }

QColor hairline(bool dark, bool increased)
{
    return dark ? halvoraFlatWithAlpha(Qt::white, increased ? 0.3 : 0.08) : halvoraFlatWithAlpha(Qt::black, increased ? 0.25 : 0.07);
}

QColor strongHairline(bool dark, bool increased)
{
    return dark ? halvoraFlatWithAlpha(Qt::white, increased ? 0.45 : 0.14) : halvoraFlatWithAlpha(Qt::black, increased ? 0.4 : 0.12);
}

QColor controlFill(bool dark, bool hovered)
{
    if (dark) return HalvoraAccent::color(hovered ? 0x52525B : 0x3F3F46);
    return HalvoraAccent::color(hovered ? 0xE4E4E7 : 0xF4F4F5);
}

SoftShadow elevation(bool dark, bool active)
{
    const double on = active ? 1 : 0;
    return {{(dark ? 0.2 : 0.04) * on, 2, 1}, {(dark ? 0.35 : 0.09) * on, 32, 12}};
}

void halvoraElevation(QWidget* widget, qreal cornerRadius, bool dark, bool active)
{
    SoftLayerEffect::of(widget)->setSurface(cornerRadius, elevation(dark, active), false);
}

}  // namespace zentrol::HalvoraFlat

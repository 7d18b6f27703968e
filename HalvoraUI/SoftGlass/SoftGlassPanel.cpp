#include "halvora/SoftGlassPanel.h"

#include <QPainter>
#include <QVBoxLayout>

#include "halvora/HalvoraEnvironment.h"
#include "halvora/SoftHairlineOverlay.h"
#include "halvora/SoftLayerEffect.h"

namespace zentrol {

SoftGlassPanel::SoftGlassPanel(const Style& style, QWidget* parent) : QWidget(parent), style_(style) {}

SoftGlassPanel* SoftGlassPanel::wrap(QWidget* content, const Style& style)
{
    auto* panel = new SoftGlassPanel(style);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return panel;
}

void SoftGlassPanel::setStyle(const Style& style)
{
    style_ = style;
    update();
}

QColor SoftGlassPanel::materialFill(SoftGlassMaterial material, bool dark)
{
    double alpha = 0.82;
    if (material == SoftGlassMaterial::thin) alpha = 0.68;
    if (material == SoftGlassMaterial::clear) alpha = 0.5;
    QColor c = SoftGlass::Palette::panel(dark);
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

SoftGlassPanel::Surface SoftGlassPanel::surface(const Style& style, const HalvoraEnvironment& env)
{
    const bool dark = env.isDark();
    Surface s;
    s.kind = softSurfaceKind(env.reduceTransparency, softLiquidGlassAvailable(), env.allowsLiquidGlass);
    s.hairline = SoftHairline::standard(s.kind, dark, env.increasedContrast);
    s.shadow = softShadow(style.elevation, dark);
    if (s.kind == SoftSurfaceKind::solid) {
        s.fill = SoftGlass::Palette::panel(dark);
        s.shadowCutOut = false;
    } else {
        // Liquid glass never resolves here; the material stands in for it.
        s.fill = materialFill(style.material, dark);
        s.shadowCutOut = true;
        if (style.tint) {
            QColor wash = *style.tint;
            wash.setAlphaF(static_cast<float>(wash.alphaF() * 0.08));
            s.tintWash = wash;
        }
    }
    return s;
}

void SoftGlassPanel::paintSurface(QWidget* widget, const Surface& s, qreal radius)
{
    SoftLayerEffect::of(widget)->setSurface(radius, s.shadow, s.shadowCutOut, s.hairline.outer, s.hairline.width);
    QPainter p(widget);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF r = widget->rect();
    p.setBrush(s.fill);
    p.drawRoundedRect(r, radius, radius);
    if (s.tintWash) {
        p.setBrush(*s.tintWash);
        p.drawRoundedRect(r, radius, radius);
    }
    SoftHairlineOverlay::paint(p, r, radius, {s.hairline.width, s.hairline.inner, std::nullopt});
}

void SoftGlassPanel::paintEvent(QPaintEvent*)
{
    paintSurface(this, surface(style_, HalvoraEnvironment::of(this)), style_.radius);
}

}  // namespace zentrol

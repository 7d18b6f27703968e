#include "halvora/SoftGlassCard.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "halvora/HalvoraEnvironment.h"
#include "halvora/SoftHairlineOverlay.h"
#include "halvora/SoftLayerEffect.h"

namespace zentrol {

SoftGlassCard::SoftGlassCard(const Style& style, QWidget* parent) : QWidget(parent) { setStyle(style); }

SoftGlassCard* SoftGlassCard::wrap(QWidget* content, const Style& style)
{
    auto* card = new SoftGlassCard(style);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return card;
}

void SoftGlassCard::setStyle(const Style& style)
{
    style_ = style;
    const int pad = static_cast<int>(std::lround(style.padding.value_or(0)));
    setContentsMargins(pad, pad, pad, pad);
    update();
}

QColor SoftGlassCard::fillColor() const
{
    return style_.fill ? *style_.fill : SoftGlass::Palette::card(HalvoraEnvironment::of(this).isDark());
}

void SoftGlassCard::paintEvent(QPaintEvent*)
{
    const auto env = HalvoraEnvironment::of(this);
    const auto hairline = SoftHairline::standard(SoftSurfaceKind::solid, env.isDark(), env.increasedContrast);
    const qreal r = style_.radius;
    const QColor fill = fillColor();
    // A see-through fill (a caller's) must not show its own shadow through.
    SoftLayerEffect::of(this)->setSurface(r, softShadow(style_.elevation, env.isDark()), fill.alpha() < 255,
                                          hairline.outer, hairline.width);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), r, r);
    SoftHairlineOverlay::paint(p, rect(), r, {hairline.width, hairline.inner, std::nullopt});
}

}  // namespace zentrol

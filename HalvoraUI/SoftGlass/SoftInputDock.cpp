#include "halvora/SoftInputDock.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/SoftDockTextField.h"
#include "halvora/SoftGlassPanel.h"
#include "halvora/SoftHairlineOverlay.h"
#include "halvora/SoftLayerEffect.h"

namespace zentrol {

SoftInputDock::SoftInputDock(Surface surface, qreal radius, QWidget* field, QWidget* leading, QWidget* trailing,
                             QWidget* parent)
    : QWidget(parent), surface_(surface), radius_(radius), field_(field)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(6, 0, 6, 0);
    field->setFont(HalvoraLabel::systemFont(13.5));
    fieldRow->addWidget(field);
    column->addLayout(fieldRow);

    auto* tools = new QWidget;
    tools->setFixedHeight(28);
    auto* toolRow = new QHBoxLayout(tools);
    toolRow->setContentsMargins(0, 0, 0, 0);
    toolRow->setSpacing(4);
    if (leading) toolRow->addWidget(leading);
    toolRow->addSpacing(8);
    toolRow->addStretch(1);
    if (trailing) toolRow->addWidget(trailing);
    column->addWidget(tools);
}

SoftInputDock::SoftInputDock(Surface surface, qreal radius, const QString& placeholder, std::function<void()> onSubmit,
                             QWidget* leading, QWidget* trailing, QWidget* parent)
    : SoftInputDock(surface, radius, new SoftDockTextField(placeholder, std::move(onSubmit)), leading, trailing, parent)
{
}

SoftInputDock::Inset SoftInputDock::inset(const HalvoraEnvironment& env)
{
    const bool dark = env.isDark();
    const bool reduced = env.reduceTransparency;
    Inset i;
    i.fill = reduced ? SoftGlass::Palette::card(dark) : SoftRGBA::white(dark ? 0.15 : 0.62).color();
    i.shadow = {dark ? 0.20 : 0.05, 1, 1};
    i.hairline = SoftHairline::standard(reduced ? SoftSurfaceKind::solid : SoftSurfaceKind::material, dark,
                                        env.increasedContrast);
    return i;
}

void SoftInputDock::paintEvent(QPaintEvent*)
{
    const auto env = HalvoraEnvironment::of(this);
    if (surface_ == Surface::panel) {
        SoftGlassPanel::Style style;
        style.radius = radius_;
        SoftGlassPanel::paintSurface(this, SoftGlassPanel::surface(style, env), radius_);
        return;
    }
    const Inset i = inset(env);
    // The shadow lies outside the shape only, so the see-through fill keeps
    // its own colour over the panel.
    SoftLayerEffect::of(this)->setSurface(radius_, {i.shadow, SoftShadowLayer::none()}, i.fill.alpha() < 255,
                                          i.hairline.outer, i.hairline.width);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(i.fill);
    p.drawRoundedRect(QRectF(rect()), radius_, radius_);
    SoftHairlineOverlay::paint(p, rect(), radius_, {i.hairline.width, i.hairline.inner, std::nullopt});
}

}  // namespace zentrol

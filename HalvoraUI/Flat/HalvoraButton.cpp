#include "halvora/HalvoraButton.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "halvora/HalvoraFlat.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraMotion.h"
#include "halvora/HalvoraSystemColor.h"
#include "halvora/SoftLayerEffect.h"

namespace zentrol {

HalvoraButton::HalvoraButton(const QString& text, Kind kind, QWidget* parent) : SoftButtonBase(parent), kind_(kind)
{
    setText(text);
    setFont(HalvoraLabel::systemFont(13, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize HalvoraButton::sizeHint() const
{
    const QFontMetricsF m(font());
    return QSize(static_cast<int>(std::ceil(m.horizontalAdvance(text()))) + 28, static_cast<int>(std::ceil(m.height())) + 14);
}

HalvoraButton::Look HalvoraButton::look() const
{
    const auto env = environment();
    const bool dark = env.isDark();
    const bool ic = env.increasedContrast;
    const bool hover = hovered();
    Look l;
    if (kind_ == Kind::quiet) {
        l.fill = HalvoraFlat::controlFill(dark, hover);
        l.text = HalvoraSystemColor::color(HalvoraSystemColor::Role::label, dark);
    } else if (kind_ == Kind::destructive) {
        l.fill = HalvoraFlat::controlFill(dark, hover);
        l.text = dark ? QColor(0xFF453A) : QColor(0xD70015);
    } else {
        l.fill = env.accent.dark;
        l.overlay = QColor(255, 255, 255, hover && !ic ? qRound(0.1 * 255) : 0);
        l.text = Qt::white;
    }
    if (kind_ != Kind::prominent || ic) {
        l.border = HalvoraFlat::hairline(dark, ic);
        l.borderWidth = ic ? 1 : HalvoraFlat::hairlineWidth;
    }
    l.shadow = HalvoraFlat::elevation(dark, kind_ == Kind::prominent && isEnabled());
    l.opacity = isEnabled() ? 1 : 0.45;
    return l;
}

qreal HalvoraButton::pressedScale(const HalvoraEnvironment& env) const { return env.reduceMotion ? 1 : 0.97; }

std::optional<SoftMotionCurve> HalvoraButton::pressCurve(bool, const HalvoraEnvironment& env) const
{
    if (env.reduceMotion) return std::nullopt;
    return SoftMotionCurve::springCurve(HalvoraMotion::quick);
}

void HalvoraButton::paintEvent(QPaintEvent*)
{
    const Look l = look();
    SoftLayerEffect::of(this)->setSurface(cornerRadius, l.shadow, l.fill.alpha() < 255);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(l.opacity);
    const QRectF r = rect();
    p.setPen(Qt::NoPen);
    p.setBrush(l.fill);
    p.drawRoundedRect(r, cornerRadius, cornerRadius);
    if (l.overlay.alpha() > 0) {
        p.setBrush(l.overlay);
        p.drawRoundedRect(r, cornerRadius, cornerRadius);
    }
    if (l.borderWidth > 0) {
        const qreal h = l.borderWidth / 2;
        p.setPen(QPen(l.border, l.borderWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(h, h, -h, -h), cornerRadius - h, cornerRadius - h);
    }
    p.setPen(l.text);
    p.setFont(font());
    p.drawText(r, Qt::AlignCenter, text());
}

}  // namespace zentrol

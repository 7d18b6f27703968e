#include "halvora/HalvoraToggle.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "halvora/HalvoraContrast.h"
#include "halvora/HalvoraThemeColor.h"
#include "halvora/HalvoraType.h"
#include "halvora/SoftGlass.h"

namespace zentrol {

HalvoraToggle::HalvoraToggle(const QString& title, QWidget* parent) : SoftButtonBase(parent)
{
    setText(title);
    setCheckable(true);
    setFont(HalvoraType::font(HalvoraType::Style::body));
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&knob_, &SoftAnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
}

QSize HalvoraToggle::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // A switch without a title keeps no room for one, so it lines up with the row's leading edge.
    const qreal width = text().isEmpty() ? trackWidth + 1 : metrics.horizontalAdvance(text()) + 16 + trackWidth;
    return {static_cast<int>(std::ceil(width)),
            static_cast<int>(std::ceil(std::max<qreal>(metrics.height(), trackHeight) + 4))};
}

QRectF HalvoraToggle::trackRect() const
{
    return {width() - trackWidth - 1, (height() - trackHeight) / 2, trackWidth, trackHeight};
}

HalvoraFocusShape HalvoraToggle::focusShape() const { return {trackRect(), -1}; }

void HalvoraToggle::checkStateSet()
{
    SoftButtonBase::checkStateSet();
    knob_.setValue(isChecked() ? 1 : 0);
}

void HalvoraToggle::nextCheckState()
{
    SoftButtonBase::nextCheckState();
    const auto env = environment();
    knob_.animateTo(isChecked() ? 1 : 0, SoftGlass::animation(SoftMotionRole::selection, env.reduceMotion));
}

void HalvoraToggle::paintEvent(QPaintEvent*)
{
    using Token = HalvoraThemeColor::Token;
    const auto env = environment();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1 : 0.45);

    p.setFont(font());
    p.setPen(HalvoraThemeColor::resolve(Token::text, this));
    const QRectF track = trackRect();
    p.drawText(QRectF(0, 0, track.left() - 12, height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, track.left() - 12));

    const qreal on = std::clamp<qreal>(knob_.value(), 0, 1);
    // Off, the track itself stands out from any fill of the theme it sits on.
    const QColor off = HalvoraContrast::controlFill(this);
    const QColor active = SoftGlass::activeColor(env.isDark());
    p.setPen(Qt::NoPen);
    p.setBrush(mix(off, active, on));
    p.drawRoundedRect(track, trackHeight / 2, trackHeight / 2);
    const qreal knob = trackHeight - 4;
    const qreal x = track.left() + 2 + (trackWidth - 4 - knob) * knob_.value();
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(QRectF(x, track.top() + 2.5, knob, knob));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

}  // namespace zentrol

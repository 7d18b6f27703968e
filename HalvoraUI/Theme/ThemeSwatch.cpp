#include "HalvoraUI/Theme/ThemeSwatch.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraFocusRing.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraThemeColor.h"
#include "halvora/HalvoraType.h"

namespace zentrol {

ThemeSwatch::ThemeSwatch(const HalvoraTheme& theme, QWidget* parent) : QAbstractButton(parent), theme_(theme)
{
    setText(QString::fromStdString(theme.name()));
    setAccessibleName(text());
    setFont(HalvoraType::font(HalvoraType::Style::caption));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The ring goes round the preview, not the name below it.
    HalvoraFocusRing::attach(this, [this] { return HalvoraFocusShape{QRectF(0, 0, width(), previewHeight), 8}; });
}

void ThemeSwatch::setSelected(bool selected)
{
    if (selected == selected_) return;
    selected_ = selected;
    setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    update();
}

ThemeSwatch::Colors ThemeSwatch::colors() const
{
    // Missing roles take the platform colour of the palette's own appearance.
    using T = HalvoraThemeColor::Token;
    const HalvoraPalette& palette = theme_.palette(HalvoraEnvironment::of(this).isDark());
    return {HalvoraThemeColor::color(T::background, palette), HalvoraThemeColor::color(T::surface, palette),
            HalvoraThemeColor::color(T::text, palette), HalvoraThemeColor::color(T::accent, palette)};
}

QSize ThemeSwatch::sizeHint() const
{
    return QSize(120, previewHeight + 6 + static_cast<int>(std::ceil(QFontMetricsF(font()).height())));
}

void ThemeSwatch::paintEvent(QPaintEvent*)
{
    const auto env = HalvoraEnvironment::of(this);
    const Colors c = colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF preview(0, 0, width(), previewHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(c.background);
    p.drawRoundedRect(preview, 8, 8);

    auto bar = [&](qreal x, qreal y, qreal w, qreal h, qreal radius, QColor color) {
        p.setBrush(color);
        p.drawRoundedRect(QRectF(x, y, w, h), radius, radius);
    };
    QColor strong = c.text;
    strong.setAlphaF(c.text.alphaF() * 0.85f);
    QColor faint = c.text;
    faint.setAlphaF(c.text.alphaF() * 0.4f);
    bar(8, 8, 34, 4, 2, strong);
    bar(8, 16, 48, 4, 2, faint);
    bar(8, 24, 30, 14, 3, c.surface);
    bar(42, 24, 18, 14, 3, c.accent);

    QColor border;
    qreal width = 1;
    if (selected_) {
        border = env.tintColor();
        width = 2;
    } else {
        border = HalvoraLabel::toneColor(HalvoraLabel::Tone::primary, env);
        border.setAlphaF(0.12f);
    }
    p.setPen(QPen(border, width));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(preview.adjusted(width / 2, width / 2, -width / 2, -width / 2), 8 - width / 2, 8 - width / 2);

    p.setFont(font());
    p.setPen(HalvoraLabel::toneColor(selected_ ? HalvoraLabel::Tone::primary : HalvoraLabel::Tone::secondary, env));
    p.drawText(QRectF(0, previewHeight + 6, this->width(), height() - previewHeight - 6),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text());
}

}  // namespace zentrol

#include "Zentrol/Hardware/HardwareCard.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "Zentrol/Views/HUDTheme.h"
#include "Zentrol/Views/Localized.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraThemeColor.h"

namespace zentrol {

HardwareStyle HardwareStyle::of(const QWidget* widget)
{
    using T = HalvoraThemeColor::Token;
    const HalvoraEnvironment env = HalvoraEnvironment::of(widget);
    HardwareStyle s;
    s.dark = env.isDark();
    s.increasedContrast = env.increasedContrast;
    s.text = HalvoraThemeColor::resolve(T::text, widget);
    s.textSecondary = HalvoraThemeColor::resolve(T::textSecondary, widget);
    s.textTertiary = HalvoraThemeColor::resolve(T::textTertiary, widget);
    s.accent = HalvoraThemeColor::resolve(T::accent, widget);
    s.accentText = HalvoraThemeColor::accentText(widget);
    // The cards sit among the Overview's own: the same surface, stroke and track.
    const HUDTheme view = HUDTheme::of(widget);
    s.surface = view.surface();
    s.stroke = view.stroke();
    s.faintFill = view.faintFill();
    return s;
}

QColor HardwareStyle::level(int severity) const
{
    switch (severity) {
    case 1: return dark ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xC9, 0x6A, 0x00);
    case 2: return dark ? QColor(0xFF, 0x45, 0x3A) : QColor(0xD7, 0x26, 0x1E);
    default: return accent;
    }
}

QFont HardwareStyle::font(HalvoraType::Style style, QFont::Weight weight)
{
    QFont f = HalvoraType::font(style);
    if (weight != QFont::Normal) f.setWeight(weight);
    return f;
}

QFont HardwareStyle::numberFont(HalvoraType::Style style, QFont::Weight weight)
{
    QFont f = font(style, weight);
    f.setFamily(HalvoraType::tabularFamily());
    return f;
}

QFont HardwareStyle::systemFont(qreal pointSize, QFont::Weight weight)
{
    QFont f(HalvoraType::uiFamily());
    f.setWeight(weight);
    return sized(f, pointSize);
}

QFont HardwareStyle::sized(QFont font, qreal points)
{
    // As the kit's type does: Qt's points are 1/72 in at 96 dpi.
    font.setPointSizeF(points * 72.0 / 96.0);
    return font;
}

HardwareCard::HardwareCard(QString title, QWidget* parent) : QWidget(parent), title_(std::move(title))
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // The appearance may change the type or the density, and with them the height.
    connect(static_cast<HalvoraEnvironmentNotifier*>(HalvoraEnvironment::notifier()), &HalvoraEnvironmentNotifier::changed,
            this, [this] {
                updateGeometry();
                update();
            });
}

QRectF HardwareCard::titleRect() const
{
    const QFontMetricsF m(HardwareStyle::font(HalvoraType::Style::sectionLabel));
    return QRectF(padding, padding, width() - 2 * padding, std::ceil(m.height()));
}

qreal HardwareCard::contentTop() const { return titleRect().bottom() + 8; }

QRectF HardwareCard::contentRect() const
{
    return QRectF(padding, contentTop(), width() - 2 * padding, height() - contentTop() - padding);
}

void HardwareCard::paintTitle(QPainter& painter, const HardwareStyle& style, const QString& text, const QRectF& rect) const
{
    paintText(painter, rect, text, HardwareStyle::font(HalvoraType::Style::sectionLabel), style.textSecondary);
}

void HardwareCard::paintText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                             const QColor& color, Qt::Alignment alignment, Qt::TextElideMode elide)
{
    HardwareCardText::paint(painter, rect, text, font, color, alignment, elide);
}

void HardwareCardText::paint(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                             const QColor& color, Qt::Alignment alignment, Qt::TextElideMode elide)
{
    painter.setFont(font);
    painter.setPen(color);
    const QString shown = QFontMetricsF(font).elidedText(text, elide, rect.width());
    painter.drawText(rect, static_cast<int>(alignment), shown);
}

void HardwareCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const HardwareStyle style = HardwareStyle::of(this);
    const qreal border = style.increasedContrast ? 1 : 0.5;
    const QRectF card = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QPainterPath path;
    path.addRoundedRect(card, 12, 12);
    painter.fillPath(path, style.surface);
    painter.setPen(QPen(style.stroke, border));
    painter.drawPath(path);
    if (!title_.isEmpty()) paintTitle(painter, style, localized(title_.toStdString()), titleRect());
    paintContent(painter, style);
}

}  // namespace zentrol

#include "Zentrol/Views/HUDTheme.h"

#include <QFontDatabase>
#include <QMetaObject>
#include <QPainter>
#include <QTextLayout>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraContrast.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraTheme.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

namespace {

QColor rgb(int r, int g, int b, qreal opacity = 1)
{
    QColor c(r, g, b);
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

QColor hex(uint32_t value) { return QColor::fromRgb(static_cast<QRgb>(0xFF000000u | value)); }

QColor withOpacity(QColor c, qreal opacity)
{
    c.setAlphaF(static_cast<float>(c.alphaF() * opacity));
    return c;
}

template <class E>
E stored(const SettingsStore& settings, std::string_view key, E fallback)
{
    const std::optional<std::string> raw = settings.stringValue(key);
    return raw ? fromRawValue<E>(*raw).value_or(fallback) : fallback;
}

std::mutex appearanceLock;
HUDAppearance currentAppearance;

}  // namespace

HUDAppearance HUDAppearance::fromSettings(const SettingsStore& settings)
{
    HUDAppearance a;
    a.palette = stored(settings, Keys::palette, HUDPalette::standard);
    a.density = stored(settings, Keys::density, HUDDensity::regular);
    a.numberStyle = storedNumberFont(settings);
    if (const std::optional<int64_t> seconds = settings.exactInteger(Keys::chartLength))
        a.chartLength = chartLengthFromRaw(*seconds).value_or(ChartLength::twoMinutes);
    return a;
}

HUDAppearance HUDAppearance::current()
{
    std::lock_guard lock(appearanceLock);
    return currentAppearance;
}

void HUDAppearance::setCurrent(const HUDAppearance& appearance)
{
    std::lock_guard lock(appearanceLock);
    currentAppearance = appearance;
}

void HUDAppearance::follow(SettingsStore& settings)
{
    // The observer holds a marker that dies with the store's observer list,
    // so a new store at a freed store's address is followed afresh.
    struct Marker {};
    static std::map<const SettingsStore*, std::weak_ptr<Marker>> followed;
    setCurrent(fromSettings(settings));
    std::weak_ptr<Marker>& known = followed[&settings];
    if (!known.expired()) return;
    auto marker = std::make_shared<Marker>();
    known = marker;
    settings.addObserver([&settings, marker](const std::string& key) {
        if (key != Keys::palette && key != Keys::density && key != Keys::numberFont && key != Keys::chartLength &&
            key != DisplayUnits::Keys::cpu && key != DisplayUnits::Keys::network && key != DisplayUnits::Keys::temperature)
            return;
        // Read while the store is certainly alive; repaint on the GUI thread,
        // whichever thread the store reports from.
        const HUDAppearance appearance = fromSettings(settings);
        QMetaObject::invokeMethod(HalvoraEnvironment::notifier(), [appearance] {
            setCurrent(appearance);
            HalvoraEnvironment::refreshAll();
        });
    });
}

NumberFontChoice storedNumberFont(const SettingsStore& settings)
{
    return stored(settings, HUDAppearance::Keys::numberFont, NumberFontChoice::system);
}

DisplayUnits storedDisplayUnits(const SettingsStore& settings)
{
    const auto cpu = settings.stringValue(DisplayUnits::Keys::cpu);
    const auto network = settings.stringValue(DisplayUnits::Keys::network);
    const auto temperature = settings.stringValue(DisplayUnits::Keys::temperature);
    const auto view = [](const std::optional<std::string>& raw) {
        return raw ? std::optional<std::string_view>(*raw) : std::nullopt;
    };
    return DisplayUnits::fromStoredValues(view(cpu), view(network), view(temperature),
                                         std::max<int64_t>(::sysconf(_SC_NPROCESSORS_ONLN), 1));
}

HUDTheme HUDTheme::of(const QWidget* widget)
{
    const HalvoraEnvironment env = HalvoraEnvironment::of(widget);
    const HUDAppearance appearance = HUDAppearance::current();
    HUDTheme theme;
    theme.dark = env.isDark();
    theme.increasedContrast = env.increasedContrast;
    theme.palette = appearance.palette;
    theme.density = appearance.density;
    theme.numberStyle = appearance.numberStyle;
    theme.chartLength = appearance.chartLength;
    theme.units = DisplayUnits::current();
    theme.themePalette = HalvoraTheme::theme(env.themeID).palette(theme.dark);
    return theme;
}

std::optional<QColor> HUDTheme::defaultColor(HalvoraThemeColor::Token token, bool dark)
{
    HUDTheme theme;
    theme.dark = dark;
    using T = HalvoraThemeColor::Token;
    switch (token) {
    case T::background: return theme.background();
    case T::sidebar: return theme.sidebar();
    case T::surface: return theme.surface();
    case T::elevated: return theme.elevated();
    case T::text: return theme.text();
    case T::textSecondary: return theme.textSecondary();
    case T::textTertiary: return theme.textTertiary();
    case T::accent: return theme.accent();
    case T::separator: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QColor> HUDTheme::paletteColor(std::optional<uint32_t> HalvoraPalette::*field) const
{
    if (!themePalette || !((*themePalette).*field)) return std::nullopt;
    return hex(*((*themePalette).*field));
}

QColor HUDTheme::background() const
{
    return paletteColor(&HalvoraPalette::background).value_or(dark ? rgb(5, 6, 7) : rgb(244, 236, 220));
}

QColor HUDTheme::surface() const
{
    return paletteColor(&HalvoraPalette::surface).value_or(dark ? rgb(12, 14, 17) : rgb(251, 246, 235));
}

QColor HUDTheme::elevated() const
{
    return paletteColor(&HalvoraPalette::elevated).value_or(dark ? rgb(20, 23, 27) : rgb(239, 229, 210));
}

QColor HUDTheme::sidebar() const { return paletteColor(&HalvoraPalette::sidebar).value_or(surface()); }

QColor HUDTheme::text() const
{
    return paletteColor(&HalvoraPalette::text).value_or(dark ? rgb(243, 231, 226) : rgb(19, 16, 14));
}

QColor HUDTheme::accent() const
{
    return paletteColor(&HalvoraPalette::accent).value_or(dark ? rgb(255, 46, 59) : rgb(196, 18, 47));
}

QColor HUDTheme::accentText() const { return readable(accent()); }

QColor HUDTheme::textOnWash(const QColor& color, qreal wash) const
{
    return HalvoraContrast::readableOnWash(color, wash, {background(), sidebar(), surface(), elevated()},
                                           HalvoraContrast::text * HalvoraContrast::smallTextMargin);
}

QColor HUDTheme::ink() const { return paletteColor(&HalvoraPalette::text).value_or(rgb(42, 30, 22)); }

QColor HUDTheme::textSecondary() const { return readable(ownTextSecondary()); }

QColor HUDTheme::textTertiary() const { return readable(increasedContrast ? ownTextSecondary() : ownTextTertiary()); }

QColor HUDTheme::ownTextSecondary() const
{
    if (const auto own = paletteColor(&HalvoraPalette::textSecondary))
        return increasedContrast ? withOpacity(text(), 0.85) : *own;
    if (dark) return increasedContrast ? rgb(201, 189, 183) : rgb(168, 155, 149);
    return increasedContrast ? rgb(64, 54, 46) : rgb(90, 79, 71);
}

QColor HUDTheme::ownTextTertiary() const
{
    if (const auto own = paletteColor(&HalvoraPalette::textTertiary)) return *own;
    return dark ? rgb(138, 125, 120) : rgb(112, 99, 90);
}

QColor HUDTheme::readable(const QColor& level) const
{
    // A level that reads on every fill of the theme stays as the theme has it.
    return HalvoraContrast::readableOnEach(level, {background(), sidebar(), surface(), elevated()},
                                           HalvoraContrast::text * HalvoraContrast::smallTextMargin);
}

QColor HUDTheme::textOn(const QColor& fill) const
{
    return HalvoraContrast::onFill(fill, Qt::white, dark ? background() : text(),
                                   HalvoraContrast::text * HalvoraContrast::smallTextMargin);
}

QColor HUDTheme::faintFill() const
{
    const bool hc = increasedContrast;
    if (paletteColor(&HalvoraPalette::text)) return withOpacity(ink(), hc ? 0.18 : 0.07);
    if (dark) return withOpacity(accent(), hc ? 0.22 : 0.08);
    return withOpacity(ink(), hc ? 0.18 : 0.06);
}

QColor HUDTheme::stroke() const
{
    const bool hc = increasedContrast;
    if (paletteColor(&HalvoraPalette::text)) return withOpacity(ink(), hc ? 0.40 : 0.14);
    if (dark) return withOpacity(accent(), hc ? 0.55 : 0.22);
    return withOpacity(ink(), hc ? 0.45 : 0.14);
}

QColor HUDTheme::levelColor(StatusLevel level) const
{
    switch (palette) {
    case HUDPalette::standard:
        switch (level) {
        case StatusLevel::normal: return dark ? rgb(59, 227, 139) : rgb(28, 127, 71);
        case StatusLevel::elevated: return dark ? rgb(255, 178, 36) : rgb(168, 98, 0);
        case StatusLevel::critical: return dark ? rgb(255, 59, 48) : rgb(192, 24, 24);
        }
        break;
    case HUDPalette::colorBlind:
        switch (level) {
        case StatusLevel::normal: return dark ? rgb(86, 180, 233) : rgb(0, 114, 178);
        case StatusLevel::elevated: return dark ? rgb(230, 159, 0) : rgb(165, 106, 0);
        case StatusLevel::critical: return dark ? rgb(255, 106, 26) : rgb(193, 74, 0);
        }
        break;
    case HUDPalette::monochrome:
        switch (level) {
        case StatusLevel::normal: return withOpacity(text(), 0.55);
        case StatusLevel::elevated: return withOpacity(text(), 0.80);
        case StatusLevel::critical: return text();
        }
        break;
    }
    return text();
}

QColor HUDTheme::levelTextColor(StatusLevel level, const QColor& behind) const
{
    // A small word shows its full colour only in the middle of its strokes.
    return HalvoraContrast::readable(levelColor(level), behind, HalvoraContrast::text * HalvoraContrast::thinMargin);
}

QColor HUDTheme::levelTextColor(StatusLevel level) const
{
    return HalvoraContrast::readableOnEach(levelColor(level), {background(), sidebar(), surface(), elevated()},
                                           HalvoraContrast::text * HalvoraContrast::thinMargin);
}

QColor HUDTheme::seriesColor(bool secondary) const
{
    switch (palette) {
    case HUDPalette::standard:
        if (!secondary) return accent();
        return dark ? rgb(255, 178, 36) : rgb(168, 98, 0);
    case HUDPalette::colorBlind:
        if (!secondary) return dark ? rgb(86, 180, 233) : rgb(0, 114, 178);
        return dark ? rgb(230, 159, 0) : rgb(165, 106, 0);
    case HUDPalette::monochrome: return withOpacity(text(), secondary ? 0.45 : 0.85);
    }
    return accent();
}

QFont HUDTheme::placeholderFont(QFont font)
{
    font.setWeight(QFont::Bold);
    return font;
}

void HUDTheme::drawText(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text)
{
    const std::string_view placeholder = ZentrolFormat::placeholder;
    const QString dash = QString::fromUtf8(placeholder.data(), qsizetype(placeholder.size()));
    if (!text.contains(dash)) {
        painter.drawText(box, static_cast<int>(alignment) | Qt::TextSingleLine, text);
        return;
    }
    QTextLayout layout(text, painter.font(), painter.device());
    QList<QTextLayout::FormatRange> dashes;
    for (qsizetype at = text.indexOf(dash); at >= 0; at = text.indexOf(dash, at + dash.size())) {
        QTextLayout::FormatRange range;
        range.start = int(at);
        range.length = int(dash.size());
        range.format.setFont(placeholderFont(painter.font()));
        range.format.setForeground(painter.pen().brush());
        dashes << range;
    }
    layout.setFormats(dashes);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(std::max<qreal>(box.width(), 1) * 4);
    layout.endLayout();
    const qreal width = line.naturalTextWidth();
    qreal x = box.left();
    if (alignment & Qt::AlignRight) x = box.right() - width;
    else if (alignment & Qt::AlignHCenter) x = box.left() + (box.width() - width) / 2;
    qreal y = box.top();
    if (alignment & Qt::AlignBottom) y = box.bottom() - line.height();
    else if (alignment & Qt::AlignVCenter) y = box.top() + (box.height() - line.height()) / 2;
    painter.save();
    layout.draw(&painter, QPointF(x, y));
    painter.restore();
}

QFont HUDTheme::numberFont(HalvoraType::Style style, std::optional<HalvoraFontWeight> weight) const
{
    const HalvoraTypeSpec spec = HalvoraType::spec(style);
    return numberFont(spec.size, weight.value_or(spec.weight));
}

QFont HUDTheme::numberFont(qreal size, HalvoraFontWeight weight) const
{
    HalvoraTypeSpec spec;
    spec.size = size;
    spec.weight = weight;
    spec.tracking = 0;
    spec.tabularDigits = true;  // a family whose digits share one width
    switch (numberStyle) {
    case NumberFontChoice::rounded: spec.design = HalvoraFontDesign::rounded; break;
    case NumberFontChoice::system: spec.design = HalvoraFontDesign::standard; break;
    case NumberFontChoice::mono: spec.design = HalvoraFontDesign::monospaced; break;
    case NumberFontChoice::newYork: spec.design = HalvoraFontDesign::standard; break;
    }
    QFont font = spec.font(1);
    if (numberStyle == NumberFontChoice::newYork) {
        font.setFamilies({QStringLiteral("DejaVu Serif"), QStringLiteral("Noto Serif"), QStringLiteral("serif")});
        font.setStyleHint(QFont::Serif);
    }
    return font;
}

}  // namespace zentrol

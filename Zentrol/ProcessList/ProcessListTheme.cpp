#include "Zentrol/ProcessList/ProcessListTheme.h"

#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraThemeColor.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

namespace {

QColor rgb(int r, int g, int b, qreal alpha = 1)
{
    QColor c(r, g, b);
    c.setAlphaF(alpha);
    return c;
}

QColor withAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(alpha);
    return c;
}

QColor fromHex(uint32_t hex) { return QColor::fromRgb((hex >> 16) & 0xFF, (hex >> 8) & 0xFF, hex & 0xFF); }

ProcessListTheme build(bool dark, bool increased, bool compact, const HalvoraPalette* palette)
{
    ProcessListTheme t;
    t.dark = dark;
    t.increasedContrast = increased;
    t.compact = compact;
    auto pick = [&](const std::optional<uint32_t>& own, QColor fallback) {
        return own ? fromHex(*own) : fallback;
    };
    const HalvoraPalette none;
    const HalvoraPalette& p = palette ? *palette : none;
    t.background = pick(p.background, dark ? rgb(5, 6, 7) : rgb(244, 236, 220));
    t.surface = pick(p.surface, dark ? rgb(12, 14, 17) : rgb(251, 246, 235));
    t.elevated = pick(p.elevated, dark ? rgb(20, 23, 27) : rgb(239, 229, 210));
    t.text = pick(p.text, dark ? rgb(243, 231, 226) : rgb(19, 16, 14));
    t.accent = pick(p.accent, dark ? rgb(255, 46, 59) : rgb(196, 18, 47));
    if (p.textSecondary) {
        t.textSecondary = increased ? withAlpha(t.text, 0.85) : fromHex(*p.textSecondary);
    } else if (dark) {
        t.textSecondary = increased ? rgb(201, 189, 183) : rgb(168, 155, 149);
    } else {
        t.textSecondary = increased ? rgb(64, 54, 46) : rgb(90, 79, 71);
    }
    if (increased) {
        t.textTertiary = t.textSecondary;
    } else {
        t.textTertiary = pick(p.textTertiary, dark ? rgb(138, 125, 120) : rgb(112, 99, 90));
    }
    const QColor ink = pick(p.text, rgb(42, 30, 22));
    if (p.text) {
        t.stroke = withAlpha(ink, increased ? 0.40 : 0.14);
    } else if (dark) {
        t.stroke = withAlpha(t.accent, increased ? 0.55 : 0.22);
    } else {
        t.stroke = withAlpha(ink, increased ? 0.45 : 0.14);
    }
    return t;
}

}  // namespace

QString plainToolTip(const QString& text)
{
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QColor ProcessListTheme::levelColor(StatusLevel level) const
{
    switch (level) {
    case StatusLevel::normal: return dark ? rgb(59, 227, 139) : rgb(28, 127, 71);
    case StatusLevel::elevated: return dark ? rgb(255, 178, 36) : rgb(168, 98, 0);
    case StatusLevel::critical: return dark ? rgb(255, 59, 48) : rgb(192, 24, 24);
    }
    return text;
}

QFont ProcessListTheme::numberFont(HalvoraType::Style style, std::optional<HalvoraFontWeight> weight) const
{
    const HalvoraTypeSpec spec = HalvoraType::spec(style);
    QFont font(HalvoraType::tabularFamily());
    font.setPixelSize(qRound(spec.size));
    font.setWeight(qtWeight(weight.value_or(spec.weight)));
    return font;
}

QFont ProcessListTheme::textFont(HalvoraType::Style style) { return HalvoraType::spec(style).font(1); }

QFont ProcessListTheme::textFont(qreal size, HalvoraFontWeight weight, HalvoraFontDesign design)
{
    HalvoraTypeSpec spec;
    spec.size = size;
    spec.weight = weight;
    spec.design = design;
    spec.lineHeight = size + 4;
    return spec.font(1);
}

ProcessListTheme ProcessListTheme::make(bool dark, bool increasedContrast, bool compact)
{
    return build(dark, increasedContrast, compact, nullptr);
}

ProcessListTheme ProcessListTheme::of(const QWidget* widget, const SettingsStore* settings)
{
    const HalvoraEnvironment env = HalvoraEnvironment::of(widget);
    const HalvoraPalette palette = HalvoraThemeColor::palette(widget);
    const bool compact = settings && settings->stringValue("zentrol.appearance.density") == "compact";
    ProcessListTheme t = build(env.isDark(), env.increasedContrast, compact, &palette);
    t.reduceMotion = env.reduceMotion;
    return t;
}

}  // namespace zentrol

#include "Zentrol/ProcessList/ProcessListTheme.h"

#include "halvora/HalvoraEnvironment.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

namespace {

// The list draws with the app's one view theme; this is its view of it.
ProcessListTheme processListThemeFromViewTheme(const HUDTheme& view, bool compact)
{
    ProcessListTheme t;
    t.view = view;
    t.dark = view.dark;
    t.increasedContrast = view.increasedContrast;
    t.compact = compact;
    t.background = view.background();
    t.surface = view.surface();
    t.elevated = view.elevated();
    t.text = view.text();
    t.textSecondary = view.textSecondary();
    t.textTertiary = view.textTertiary();
    t.accent = view.accent();
    t.accentText = view.accentText();
    t.stroke = view.stroke();
    return t;
}

}  // namespace

QString plainToolTip(const QString& text)
{
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QColor ProcessListTheme::levelColor(StatusLevel level) const { return view.levelColor(level); }

QFont ProcessListTheme::numberFont(HalvoraType::Style style, std::optional<HalvoraFontWeight> weight) const
{
    return view.numberFont(style, weight);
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
    HUDTheme view;
    view.dark = dark;
    view.increasedContrast = increasedContrast;
    view.density = compact ? HUDDensity::compact : HUDDensity::regular;
    return processListThemeFromViewTheme(view, compact);
}

ProcessListTheme ProcessListTheme::of(const QWidget* widget, const SettingsStore* settings)
{
    const HUDTheme view = HUDTheme::of(widget);
    const bool compact = view.density == HUDDensity::compact ||
                         (settings && settings->stringValue(HUDAppearance::Keys::density) == "compact");
    ProcessListTheme t = processListThemeFromViewTheme(view, compact);
    t.reduceMotion = HalvoraEnvironment::of(widget).reduceMotion;
    return t;
}

}  // namespace zentrol

#include "core/status/MenuBarItemStyle.h"

#include <algorithm>

namespace zentrol {

std::string_view title(MenuBarItemStyle style)
{
    switch (style) {
    case MenuBarItemStyle::value: return "Value";
    case MenuBarItemStyle::graph: return "Graph";
    case MenuBarItemStyle::both: return "Value + Graph";
    case MenuBarItemStyle::framed: return "Framed";
    case MenuBarItemStyle::stacked: return "Two lines";
    case MenuBarItemStyle::ring: return "Ring";
    case MenuBarItemStyle::battery: return "Battery icon";
    case MenuBarItemStyle::perCore: return "Per-core bars";
    }
    return "Value";
}

std::string_view title(MenuBarItemStyle style, MenuBarMetric metric)
{
    if (style == MenuBarItemStyle::stacked) {
        switch (metric) {
        case MenuBarMetric::memory: return "Two lines (used / free)";
        case MenuBarMetric::network: return "Two lines (↓ / ↑)";
        case MenuBarMetric::disk: return "Two lines (read / write)";
        default: break;
        }
    }
    if (style == MenuBarItemStyle::ring) {
        if (metric == MenuBarMetric::memory) return "Ring (used)";
        if (metric == MenuBarMetric::disk) return "Ring (startup disk)";
    }
    return title(style);
}

std::vector<MenuBarItemStyle> allowedStyles(MenuBarMetric metric)
{
    using S = MenuBarItemStyle;
    switch (metric) {
    case MenuBarMetric::cpu: return {S::value, S::graph, S::both, S::framed, S::perCore};
    case MenuBarMetric::memory:
    case MenuBarMetric::disk: return {S::value, S::graph, S::both, S::framed, S::stacked, S::ring};
    case MenuBarMetric::network: return {S::value, S::graph, S::both, S::framed, S::stacked};
    case MenuBarMetric::gpu: return {S::value, S::graph, S::both, S::framed};
    case MenuBarMetric::battery: return {S::value, S::battery};
    }
    return {S::value};
}

MenuBarItemStyle defaultStyle(MenuBarMetric metric)
{
    return metric == MenuBarMetric::battery ? MenuBarItemStyle::value : MenuBarItemStyle::both;
}

MenuBarItemStyle validated(MenuBarItemStyle style, MenuBarMetric metric)
{
    const auto allowed = allowedStyles(metric);
    return std::find(allowed.begin(), allowed.end(), style) != allowed.end() ? style : defaultStyle(metric);
}

}  // namespace zentrol

#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "core/common/EnumRaw.h"
#include "core/status/MenuBarMetric.h"

namespace zentrol {

// How a metric's menu-bar item is drawn.
enum class MenuBarItemStyle { value, graph, both, framed, stacked, ring, battery, perCore };

constexpr std::string_view rawValue(MenuBarItemStyle s)
{
    switch (s) {
    case MenuBarItemStyle::value: return "value";
    case MenuBarItemStyle::graph: return "graph";
    case MenuBarItemStyle::both: return "both";
    case MenuBarItemStyle::framed: return "framed";
    case MenuBarItemStyle::stacked: return "stacked";
    case MenuBarItemStyle::ring: return "ring";
    case MenuBarItemStyle::battery: return "battery";
    case MenuBarItemStyle::perCore: return "perCore";
    }
    return "both";
}

template <>
struct EnumCases<MenuBarItemStyle> {
    static constexpr std::array all{MenuBarItemStyle::value,   MenuBarItemStyle::graph,   MenuBarItemStyle::both,
                                    MenuBarItemStyle::framed,  MenuBarItemStyle::stacked, MenuBarItemStyle::ring,
                                    MenuBarItemStyle::battery, MenuBarItemStyle::perCore};
};

std::string_view title(MenuBarItemStyle style);
// The name shown for one metric ("Two lines (↓ / ↑)" for network).
std::string_view title(MenuBarItemStyle style, MenuBarMetric metric);

// The styles the metric offers, in menu order.
std::vector<MenuBarItemStyle> allowedStyles(MenuBarMetric metric);
MenuBarItemStyle defaultStyle(MenuBarMetric metric);
// The style itself when the metric offers it, else the metric's default.
MenuBarItemStyle validated(MenuBarItemStyle style, MenuBarMetric metric);

}  // namespace zentrol

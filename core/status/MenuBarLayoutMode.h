#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/EnumRaw.h"

namespace zentrol {

// Reads one setting: nothing when the key holds no value of that type.
using SettingBoolLookup = std::function<std::optional<bool>(std::string_view key)>;
using SettingStringLookup = std::function<std::optional<std::string>(std::string_view key)>;

// How the menu bar presents the readings.
enum class MenuBarLayoutMode { compact, detailed, iconOnly };

constexpr std::string_view rawValue(MenuBarLayoutMode m)
{
    switch (m) {
    case MenuBarLayoutMode::compact: return "compact";
    case MenuBarLayoutMode::detailed: return "detailed";
    case MenuBarLayoutMode::iconOnly: return "iconOnly";
    }
    return "compact";
}

template <>
struct EnumCases<MenuBarLayoutMode> {
    static constexpr std::array all{MenuBarLayoutMode::compact, MenuBarLayoutMode::detailed,
                                    MenuBarLayoutMode::iconOnly};
};

constexpr std::string_view title(MenuBarLayoutMode m)
{
    switch (m) {
    case MenuBarLayoutMode::compact: return "Compact";
    case MenuBarLayoutMode::detailed: return "Detailed";
    case MenuBarLayoutMode::iconOnly: return "Icon only";
    }
    return "Compact";
}

constexpr std::string_view summary(MenuBarLayoutMode m)
{
    switch (m) {
    case MenuBarLayoutMode::compact: return "The tessel with CPU and memory stacked beside it.";
    case MenuBarLayoutMode::detailed: return "Separate items for each metric, with values and graphs.";
    case MenuBarLayoutMode::iconOnly: return "Just the tessel. A badge appears when something needs a look.";
    }
    return "";
}

// The layout that the older per-item settings amount to: untouched settings
// are compact, hiding CPU and memory alone is icon only, anything else detailed.
MenuBarLayoutMode inferredMenuBarLayout(const SettingBoolLookup& boolValue, const SettingStringLookup& stringValue);
// A stored layout read exactly ("Detailed" is not one), else the inferred one.
MenuBarLayoutMode resolvedMenuBarLayout(const std::optional<std::string>& stored, const SettingBoolLookup& boolValue,
                                        const SettingStringLookup& stringValue);

// The size of the menu-bar items.
enum class MenuBarSize { regular, large };

constexpr std::string_view rawValue(MenuBarSize s) { return s == MenuBarSize::large ? "large" : "regular"; }
constexpr std::string_view title(MenuBarSize s) { return s == MenuBarSize::large ? "Large" : "Regular"; }

template <>
struct EnumCases<MenuBarSize> {
    static constexpr std::array all{MenuBarSize::regular, MenuBarSize::large};
};

}  // namespace zentrol

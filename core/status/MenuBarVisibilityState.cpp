#include "core/status/MenuBarVisibilityState.h"

namespace zentrol {

MenuBarVisibilityState MenuBarVisibilityState::load(const SettingBoolLookup& boolValue,
                                                    const SettingStringLookup& stringValue)
{
    MenuBarVisibilityState state;
    for (const MenuBarItemID& item : MenuBarItemID::all())
        state.items[item] = boolValue(item.visibleKey()).value_or(item.isDashboard());
    state.master = boolValue(MenuBarDefaults::showMenuBarExtraKey).value_or(true);
    state.layout = resolvedMenuBarLayout(stringValue(MenuBarDefaults::layoutKey), boolValue, stringValue);
    return state;
}

bool MenuBarVisibilityState::isVisible(const MenuBarItemID& item) const
{
    if (!master) return false;
    if (layout != MenuBarLayoutMode::detailed) return item.isDashboard();
    const auto it = items.find(item);
    return it != items.end() && it->second;
}

std::vector<MenuBarItemID> MenuBarVisibilityState::visibleItems() const
{
    std::vector<MenuBarItemID> visible;
    for (const MenuBarItemID& item : MenuBarItemID::all())
        if (isVisible(item)) visible.push_back(item);
    return visible;
}

std::set<MenuBarMetric> MenuBarVisibilityState::shownMetrics() const
{
    if (!master) return {};
    switch (layout) {
    case MenuBarLayoutMode::compact: return {MenuBarMetric::cpu, MenuBarMetric::memory};
    case MenuBarLayoutMode::iconOnly: return {};
    case MenuBarLayoutMode::detailed: break;
    }
    std::set<MenuBarMetric> shown;
    for (const auto& [item, visible] : items)
        if (visible && item.menuBarMetric()) shown.insert(*item.menuBarMetric());
    return shown;
}

bool MenuBarDefaults::isExistingInstall(const std::set<std::string>& storedKeys)
{
    for (const std::string& key : storedKeys)
        if (key.starts_with("zentrol.")) return true;
    return false;
}

std::map<std::string, bool> MenuBarDefaults::legacyVisibilityDefaults(bool existingInstall,
                                                                      const std::set<std::string>& storedKeys)
{
    std::map<std::string, bool> defaults;
    if (!existingInstall) return defaults;
    for (MenuBarMetric m : EnumCases<MenuBarMetric>::all)
        if (!storedKeys.contains(visibleKey(m))) defaults[visibleKey(m)] = isVisibleByDefault(m);
    return defaults;
}

}  // namespace zentrol

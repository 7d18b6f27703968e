#pragma once

#include <compare>
#include <optional>
#include <string>
#include <vector>

#include "core/common/SettingsKeys.h"
#include "core/status/MenuBarMetric.h"

namespace zentrol {

// One status item: a metric's own item or the dashboard (the tessel).
class MenuBarItemID {
public:
    static MenuBarItemID metric(MenuBarMetric m) { return MenuBarItemID(m); }
    static MenuBarItemID dashboard() { return MenuBarItemID(std::nullopt); }
    // The six metric items in metric order, then the dashboard.
    static std::vector<MenuBarItemID> all();

    bool isDashboard() const { return !metric_; }
    const std::optional<MenuBarMetric>& menuBarMetric() const { return metric_; }

    // "cpu" … "battery", or "dashboard".
    std::string id() const { return metric_ ? std::string(rawValue(*metric_)) : "dashboard"; }
    std::string title() const { return metric_ ? std::string(zentrol::title(*metric_)) : "Dashboard"; }
    std::string visibleKey() const
    {
        return metric_ ? zentrol::visibleKey(*metric_) : std::string(SettingsKeys::menuBarDashboardVisible);
    }
    // What the status item is registered under, so its place is remembered.
    std::string statusItemAutosaveName() const { return "zentrol.statusItem." + id(); }

    friend bool operator==(const MenuBarItemID&, const MenuBarItemID&) = default;
    friend auto operator<=>(const MenuBarItemID&, const MenuBarItemID&) = default;

private:
    explicit MenuBarItemID(std::optional<MenuBarMetric> m) : metric_(m) {}
    std::optional<MenuBarMetric> metric_;
};

inline std::vector<MenuBarItemID> MenuBarItemID::all()
{
    std::vector<MenuBarItemID> items;
    for (MenuBarMetric m : EnumCases<MenuBarMetric>::all) items.push_back(metric(m));
    items.push_back(dashboard());
    return items;
}

}  // namespace zentrol

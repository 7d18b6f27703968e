#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/SettingsKeys.h"
#include "core/status/MenuBarItemID.h"
#include "core/status/MenuBarLayoutMode.h"

namespace zentrol {

// Which menu-bar items show, from the stored settings.
struct MenuBarVisibilityState {
    bool master = true;                     // the menu-bar extra as a whole
    std::map<MenuBarItemID, bool> items;    // stored or defaulted flag of every item
    MenuBarLayoutMode layout = MenuBarLayoutMode::compact;

    // Missing flags: the dashboard shown, every metric item hidden; a
    // missing master switch is on.
    static MenuBarVisibilityState load(const SettingBoolLookup& boolValue, const SettingStringLookup& stringValue);

    // Compact and icon-only layouts show the dashboard alone; the detailed
    // layout follows the item's flag.
    bool isVisible(const MenuBarItemID& item) const;
    std::vector<MenuBarItemID> visibleItems() const;
    bool hasVisibleItem() const { return !visibleItems().empty(); }
    // The metrics whose readings the menu bar needs.
    std::set<MenuBarMetric> shownMetrics() const;

    friend bool operator==(const MenuBarVisibilityState&, const MenuBarVisibilityState&) = default;
};

struct MenuBarDefaults {
    static constexpr std::string_view showMenuBarExtraKey = SettingsKeys::showMenuBarExtra;
    static constexpr std::string_view dashboardVisibleKey = SettingsKeys::menuBarDashboardVisible;
    static constexpr std::string_view layoutKey = SettingsKeys::menuBarLayout;
    static constexpr std::string_view layoutVersionKey = SettingsKeys::menuBarLayoutVersion;
    static constexpr int64_t currentLayoutVersion = 2;

    // An installation that has stored any "zentrol." key before.
    static bool isExistingInstall(const std::set<std::string>& storedKeys);
    // What the one-time migration stores: for an existing installation, each
    // metric's visible flag that is not stored yet, set to its default
    // visibility; nothing for a new one. Stored keys are never overwritten.
    static std::map<std::string, bool> legacyVisibilityDefaults(bool existingInstall,
                                                               const std::set<std::string>& storedKeys);
};

struct MenuBarAppearanceKeys {
    static constexpr std::string_view size = SettingsKeys::menuBarSize;
    static constexpr std::string_view bold = SettingsKeys::menuBarBold;
};

struct DockIconPolicy {
    static constexpr std::string_view showDockIconKey = SettingsKeys::showDockIcon;

    // Without any menu-bar item the Dock icon is the only way back to the app.
    static bool showsDockIcon(bool preference, bool hasVisibleItem) { return preference || !hasVisibleItem; }
};

}  // namespace zentrol

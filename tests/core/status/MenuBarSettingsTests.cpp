#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/status/DashboardItemState.h"
#include "core/status/MenuBarItemStyle.h"
#include "core/status/MenuBarVisibilityState.h"

namespace zentrol {
namespace {

// A settings domain in memory, with typed lookups as the model reads them.
struct Settings {
    std::map<std::string, bool> bools;
    std::map<std::string, std::string> strings;

    SettingBoolLookup boolLookup() const
    {
        return [this](std::string_view key) -> std::optional<bool> {
            const auto it = bools.find(std::string(key));
            return it == bools.end() ? std::nullopt : std::optional<bool>(it->second);
        };
    }
    SettingStringLookup stringLookup() const
    {
        return [this](std::string_view key) -> std::optional<std::string> {
            const auto it = strings.find(std::string(key));
            return it == strings.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
    }
    MenuBarVisibilityState load() const { return MenuBarVisibilityState::load(boolLookup(), stringLookup()); }
    MenuBarLayoutMode inferred() const { return inferredMenuBarLayout(boolLookup(), stringLookup()); }
};

std::vector<std::string> menuBarSettingsIds(const std::vector<MenuBarItemID>& items)
{
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.id());
    return out;
}

TEST(MenuBarItemStyle, OfferedStylesDefaultsAndTitles)
{
    using S = MenuBarItemStyle;
    EXPECT_EQ(allowedStyles(MenuBarMetric::cpu), (std::vector<S>{S::value, S::graph, S::both, S::framed, S::perCore}));
    EXPECT_EQ(allowedStyles(MenuBarMetric::battery), (std::vector<S>{S::value, S::battery}));
    EXPECT_EQ(defaultStyle(MenuBarMetric::battery), S::value);
    EXPECT_EQ(validated(S::both, MenuBarMetric::battery), S::value);
    EXPECT_EQ(validated(S::ring, MenuBarMetric::network), S::both);
    EXPECT_EQ(validated(S::ring, MenuBarMetric::disk), S::ring);
    EXPECT_EQ(title(S::both), "Value + Graph");
    EXPECT_EQ(title(S::stacked, MenuBarMetric::network), "Two lines (↓ / ↑)");
    EXPECT_EQ(title(S::stacked, MenuBarMetric::cpu), "Two lines");
    EXPECT_EQ(title(S::ring, MenuBarMetric::disk), "Ring (startup disk)");
    EXPECT_EQ(fromRawValue<S>("perCore"), S::perCore);
}

TEST(MenuBarItemID, IdsKeysAndOrder)
{
    EXPECT_EQ(menuBarSettingsIds(MenuBarItemID::all()),
              (std::vector<std::string>{"cpu", "memory", "network", "disk", "gpu", "battery", "dashboard"}));
    const auto dashboard = MenuBarItemID::dashboard();
    EXPECT_TRUE(dashboard.isDashboard());
    EXPECT_EQ(dashboard.title(), "Dashboard");
    EXPECT_EQ(dashboard.visibleKey(), "zentrol.menubar.dashboard.visible");
    EXPECT_EQ(dashboard.statusItemAutosaveName(), "zentrol.statusItem.dashboard");
    const auto gpu = MenuBarItemID::metric(MenuBarMetric::gpu);
    EXPECT_EQ(gpu.title(), "GPU");
    EXPECT_EQ(gpu.visibleKey(), "zentrol.menubar.gpu.visible");
    EXPECT_EQ(gpu.statusItemAutosaveName(), "zentrol.statusItem.gpu");
}

TEST(MenuBarVisibility, NothingStoredIsCompactWithTheDashboard)
{
    const auto state = Settings{}.load();
    EXPECT_TRUE(state.master);
    EXPECT_EQ(state.layout, MenuBarLayoutMode::compact);
    EXPECT_EQ(menuBarSettingsIds(state.visibleItems()), (std::vector<std::string>{"dashboard"}));
    EXPECT_EQ(state.shownMetrics(), (std::set<MenuBarMetric>{MenuBarMetric::cpu, MenuBarMetric::memory}));
    EXPECT_TRUE(DockIconPolicy::showsDockIcon(true, state.hasVisibleItem()));
    EXPECT_EQ(state.items.at(MenuBarItemID::dashboard()), true);
    EXPECT_EQ(state.items.at(MenuBarItemID::metric(MenuBarMetric::cpu)), false);
}

TEST(MenuBarVisibility, DetailedLayoutFollowsTheFlags)
{
    Settings s;
    s.strings["zentrol.menubar.layout"] = "detailed";
    for (MenuBarMetric m : EnumCases<MenuBarMetric>::all) s.bools[visibleKey(m)] = false;
    auto state = s.load();
    EXPECT_EQ(menuBarSettingsIds(state.visibleItems()), (std::vector<std::string>{"dashboard"}));
    EXPECT_TRUE(state.shownMetrics().empty());

    s.bools["zentrol.menubar.gpu.visible"] = true;
    s.bools["zentrol.menubar.dashboard.visible"] = false;
    state = s.load();
    EXPECT_EQ(menuBarSettingsIds(state.visibleItems()), (std::vector<std::string>{"gpu"}));
    EXPECT_EQ(state.shownMetrics(), (std::set<MenuBarMetric>{MenuBarMetric::gpu}));

    s.strings["zentrol.menubar.layout"] = "iconOnly";
    state = s.load();
    EXPECT_EQ(menuBarSettingsIds(state.visibleItems()), (std::vector<std::string>{"dashboard"}));
    EXPECT_TRUE(state.shownMetrics().empty());
}

TEST(MenuBarVisibility, MasterSwitchOffHidesEverything)
{
    Settings s;
    s.bools["zentrol.showMenuBarExtra"] = false;
    const auto state = s.load();
    EXPECT_FALSE(state.hasVisibleItem());
    EXPECT_TRUE(state.shownMetrics().empty());
    EXPECT_TRUE(DockIconPolicy::showsDockIcon(false, state.hasVisibleItem()));
    EXPECT_FALSE(DockIconPolicy::showsDockIcon(false, true));
}

TEST(MenuBarVisibility, LayoutInference)
{
    struct Case {
        const char* name;
        std::map<std::string, bool> bools;
        std::map<std::string, std::string> strings;
        MenuBarLayoutMode expected;
    };
    const Case cases[] = {
        {"untouched", {}, {}, MenuBarLayoutMode::compact},
        {"cpu and memory hidden",
         {{"zentrol.menubar.cpu.visible", false}, {"zentrol.menubar.memory.visible", false}},
         {},
         MenuBarLayoutMode::iconOnly},
        {"cpu hidden, memory absent", {{"zentrol.menubar.cpu.visible", false}}, {}, MenuBarLayoutMode::detailed},
        {"gpu shown", {{"zentrol.menubar.gpu.visible", true}}, {}, MenuBarLayoutMode::detailed},
        {"dashboard hidden", {{"zentrol.menubar.dashboard.visible", false}}, {}, MenuBarLayoutMode::detailed},
        {"cpu style value", {}, {{"zentrol.menubar.cpu.style", "value"}}, MenuBarLayoutMode::detailed},
        {"cpu style not offered", {}, {{"zentrol.menubar.cpu.style", "battery"}}, MenuBarLayoutMode::compact},
        {"memory style both", {}, {{"zentrol.menubar.memory.style", "both"}}, MenuBarLayoutMode::compact},
        {"unknown style", {}, {{"zentrol.menubar.memory.style", "Ring"}}, MenuBarLayoutMode::compact},
    };
    for (const Case& c : cases) {
        Settings s{c.bools, c.strings};
        EXPECT_EQ(s.inferred(), c.expected) << c.name;
    }

    Settings wrongCase;
    wrongCase.strings["zentrol.menubar.layout"] = "Detailed";
    EXPECT_EQ(wrongCase.load().layout, MenuBarLayoutMode::compact);
}

TEST(MenuBarDefaults, MigrationFillsOnlyMissingFlagsOfAnExistingInstall)
{
    const std::set<std::string> stored = {"zentrol.samplingInterval", "zentrol.menubar.gpu.visible"};
    ASSERT_TRUE(MenuBarDefaults::isExistingInstall(stored));
    EXPECT_FALSE(MenuBarDefaults::isExistingInstall({"halvora.theme"}));
    EXPECT_EQ(MenuBarDefaults::legacyVisibilityDefaults(true, stored),
              (std::map<std::string, bool>{{"zentrol.menubar.cpu.visible", true},
                                           {"zentrol.menubar.memory.visible", true},
                                           {"zentrol.menubar.network.visible", false},
                                           {"zentrol.menubar.disk.visible", false},
                                           {"zentrol.menubar.battery.visible", false}}));
    EXPECT_TRUE(MenuBarDefaults::legacyVisibilityDefaults(false, stored).empty());
    EXPECT_EQ(MenuBarDefaults::currentLayoutVersion, 2);
    EXPECT_EQ(MenuBarDefaults::layoutVersionKey, "zentrol.menubar.layoutVersion");
}

TEST(DashboardBadge, RecentAlertRaisesToElevated)
{
    const Date now = Date::fromTimeIntervalSince1970(10'000);
    const std::vector<StatusLevel> calm = {StatusLevel::normal, StatusLevel::normal};
    EXPECT_EQ(DashboardBadge::level(calm, now.addingTimeInterval(-599), now), StatusLevel::elevated);
    EXPECT_EQ(DashboardBadge::level(calm, now.addingTimeInterval(-600), now), StatusLevel::normal);
    EXPECT_EQ(DashboardBadge::level(calm, now.addingTimeInterval(5), now), StatusLevel::normal);
    EXPECT_EQ(DashboardBadge::level({StatusLevel::critical}, now, now), StatusLevel::critical);
    EXPECT_EQ(DashboardBadge::level({}, std::nullopt, now), StatusLevel::normal);
}

TEST(DashboardItemState, PercentagesOnlyInTheCompactLayout)
{
    const DashboardItemState detailed(StatusLevel::normal, ThermalLevel::fair, MenuBarLayoutMode::detailed, 40, 60);
    EXPECT_EQ(detailed.cpuPercent, std::nullopt);
    EXPECT_EQ(detailed, DashboardItemState(StatusLevel::normal, ThermalLevel::fair, MenuBarLayoutMode::detailed, 7, 8));
    const DashboardItemState compact(StatusLevel::normal, ThermalLevel::fair, MenuBarLayoutMode::compact, 40, 60);
    EXPECT_EQ(compact.cpuPercent, 40);
    EXPECT_EQ(compact.memoryPercent, 60);
}

}  // namespace
}  // namespace zentrol

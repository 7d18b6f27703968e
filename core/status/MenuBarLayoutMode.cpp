#include "core/status/MenuBarLayoutMode.h"

#include "core/common/SettingsKeys.h"
#include "core/status/MenuBarItemStyle.h"
#include "core/status/MenuBarMetric.h"

namespace zentrol {

MenuBarLayoutMode inferredMenuBarLayout(const SettingBoolLookup& boolValue, const SettingStringLookup& stringValue)
{
    if (boolValue(SettingsKeys::menuBarDashboardVisible) == false) return MenuBarLayoutMode::detailed;
    for (MenuBarMetric m : {MenuBarMetric::network, MenuBarMetric::disk, MenuBarMetric::gpu, MenuBarMetric::battery})
        if (boolValue(visibleKey(m)) == true) return MenuBarLayoutMode::detailed;

    const auto cpu = boolValue(visibleKey(MenuBarMetric::cpu));
    const auto memory = boolValue(visibleKey(MenuBarMetric::memory));
    if (cpu == false && memory == false) return MenuBarLayoutMode::iconOnly;
    if (cpu == false || memory == false) return MenuBarLayoutMode::detailed;

    for (MenuBarMetric m : {MenuBarMetric::cpu, MenuBarMetric::memory}) {
        const auto stored = stringValue(styleKey(m));
        if (!stored) continue;
        const auto style = fromRawValue<MenuBarItemStyle>(*stored);
        if (style && validated(*style, m) != MenuBarItemStyle::both) return MenuBarLayoutMode::detailed;
    }
    return MenuBarLayoutMode::compact;
}

MenuBarLayoutMode resolvedMenuBarLayout(const std::optional<std::string>& stored, const SettingBoolLookup& boolValue,
                                        const SettingStringLookup& stringValue)
{
    if (stored)
        if (const auto layout = fromRawValue<MenuBarLayoutMode>(*stored)) return *layout;
    return inferredMenuBarLayout(boolValue, stringValue);
}

}  // namespace zentrol

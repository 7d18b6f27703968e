#pragma once

#include <string_view>

// Every key of the app's settings domain, named once. The owner of a key
// supplies its default where it reads it.
namespace zentrol::SettingsKeys {

inline constexpr std::string_view samplingInterval = "zentrol.samplingInterval";
inline constexpr std::string_view alertRules = "zentrol.alert.rules.v2";

// Menu bar. Each metric also has "zentrol.menubar.<metric>.visible" and
// "zentrol.menubar.<metric>.style" (visibleKey, styleKey in MenuBarMetric.h).
inline constexpr std::string_view showMenuBarExtra = "zentrol.showMenuBarExtra";
inline constexpr std::string_view menuBarDashboardVisible = "zentrol.menubar.dashboard.visible";
inline constexpr std::string_view menuBarLayout = "zentrol.menubar.layout";
inline constexpr std::string_view menuBarLayoutVersion = "zentrol.menubar.layoutVersion";
inline constexpr std::string_view menuBarSize = "zentrol.menubar.size";
inline constexpr std::string_view menuBarBold = "zentrol.menubar.bold";
inline constexpr std::string_view showDockIcon = "zentrol.showDockIcon";

inline constexpr std::string_view shareBackground = "zentrol.share.background";

}  // namespace zentrol::SettingsKeys

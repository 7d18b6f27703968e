#pragma once

#include <string_view>

// Every key of the app's settings domain, named once. The owner of a key
// supplies its default where it reads it.
namespace zentrol::SettingsKeys {

inline constexpr std::string_view samplingInterval = "zentrol.samplingInterval";
inline constexpr std::string_view alertRules = "zentrol.alert.rules.v2";
inline constexpr std::string_view suspendedProcesses = "zentrol.suspendedProcesses";

// The UI kit's theme and appearance mode ("system", "light", "dark").
inline constexpr std::string_view halvoraTheme = "halvora.theme";
inline constexpr std::string_view halvoraAppearance = "halvora.appearance";

// Bool overrides of the desktop's accessibility settings; absent follows
// the desktop.
inline constexpr std::string_view increaseContrast = "zentrol.appearance.increaseContrast";
inline constexpr std::string_view reduceMotion = "zentrol.appearance.reduceMotion";
inline constexpr std::string_view reduceTransparency = "zentrol.appearance.reduceTransparency";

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

inline constexpr std::string_view energyGuardEnabled = "zentrol.energyGuard.enabled";
inline constexpr std::string_view batterySessions = "zentrol.battery.sessions.v1";
inline constexpr std::string_view bluetoothLowBatteryAlert = "zentrol.bluetooth.lowBatteryAlert";

// Rule-set data that could not be read, kept aside instead of overwritten.
inline constexpr std::string_view alertRulesUnreadable = "zentrol.alert.rules.v2.unreadable";
// The first stored form, still written beside the rule set.
inline constexpr std::string_view alertEnabled = "zentrol.alert.enabled";
inline constexpr std::string_view alertThresholdPercent = "zentrol.alert.thresholdPercent";
inline constexpr std::string_view alertDurationSeconds = "zentrol.alert.durationSeconds";
inline constexpr std::string_view quitAllowList = "zentrol.shortcuts.quitAllowList";
inline constexpr std::string_view optimizeIdleAppBytes = "zentrol.optimize.idleAppBytes";
inline constexpr std::string_view optimizeRunawayCPU = "zentrol.optimize.runawayCPU";
inline constexpr std::string_view optimizeRunawaySeconds = "zentrol.optimize.runawaySeconds";
inline constexpr std::string_view optimizeAutoResumeSeconds = "zentrol.optimize.autoResumeSeconds";

inline constexpr std::string_view listColumns = "zentrol.list.columns";
inline constexpr std::string_view unitsCPU = "zentrol.units.cpu";
inline constexpr std::string_view unitsNetwork = "zentrol.units.network";
inline constexpr std::string_view unitsTemperature = "zentrol.units.temperature";

// Traffic Inspector: capture mode ("automatic" or "manual"), proxy port,
// access from the local network, and the local certificate authority's name.
inline constexpr std::string_view inspectorMode = "zentrol.inspector.mode";
inline constexpr std::string_view inspectorPort = "zentrol.inspector.port";
inline constexpr std::string_view inspectorAllowLAN = "zentrol.inspector.allowLAN";
inline constexpr std::string_view inspectorCACommonName = "zentrol.inspector.caCommonName";

}  // namespace zentrol::SettingsKeys

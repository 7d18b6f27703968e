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

}  // namespace zentrol::SettingsKeys

#pragma once

#include <string_view>

// Every key of the app's settings domain, named once. The owner of a key
// supplies its default where it reads it.
namespace zentrol::SettingsKeys {

inline constexpr std::string_view samplingInterval = "zentrol.samplingInterval";
inline constexpr std::string_view alertRules = "zentrol.alert.rules.v2";
inline constexpr std::string_view listColumns = "zentrol.list.columns";
inline constexpr std::string_view unitsCPU = "zentrol.units.cpu";
inline constexpr std::string_view unitsNetwork = "zentrol.units.network";
inline constexpr std::string_view unitsTemperature = "zentrol.units.temperature";

}  // namespace zentrol::SettingsKeys

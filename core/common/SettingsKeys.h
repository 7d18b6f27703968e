#pragma once

#include <string_view>

// Every key of the app's settings domain, named once. The owner of a key
// supplies its default where it reads it.
namespace zentrol::SettingsKeys {

inline constexpr std::string_view samplingInterval = "zentrol.samplingInterval";
inline constexpr std::string_view alertRules = "zentrol.alert.rules.v2";
inline constexpr std::string_view listColumns = "zentrol.list.columns";

}  // namespace zentrol::SettingsKeys

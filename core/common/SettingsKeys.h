#pragma once

#include <string_view>

// Every key of the app's settings domain, named once. The owner of a key
// supplies its default where it reads it.
namespace zentrol::SettingsKeys {

inline constexpr std::string_view samplingInterval = "zentrol.samplingInterval";
inline constexpr std::string_view alertRules = "zentrol.alert.rules.v2";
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

}  // namespace zentrol::SettingsKeys

#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/alerts/AlertKind.h"

namespace zentrol {

// One alert rule: its kind, whether it is on, and its threshold and duration.
// Built as a plain value it keeps what it is given; `clamped` brings it into
// the kind's ranges, and every engine clamps before use.
struct AlertRuleConfig {
    AlertKind kind = AlertKind::cpu;
    bool isEnabled = false;
    double threshold = 0;
    double durationSeconds = 0;

    static constexpr double minimumDuration = 5;
    static constexpr double maximumDuration = 3600;

    // Threshold and duration within the kind's ranges; a value that is not a
    // finite number takes the kind's default instead of a range end.
    static AlertRuleConfig clamped(AlertKind kind, bool isEnabled, double threshold, double durationSeconds);
    AlertRuleConfig clamped() const { return clamped(kind, isEnabled, threshold, durationSeconds); }
    // A missing value takes the kind's default; a given one is kept unclamped.
    static AlertRuleConfig withDefaults(AlertKind kind, bool isEnabled, std::optional<double> threshold,
                                        std::optional<double> durationSeconds);
    // Disabled, with the kind's default threshold and duration.
    static AlertRuleConfig defaultRule(AlertKind kind) { return withDefaults(kind, false, std::nullopt, std::nullopt); }

    std::string id() const { return std::string(rawValue(kind)); }
    // One line describing the condition: "CPU > 80% for 2m 00s".
    std::string summary() const;

    // The stored form: {"kind", "isEnabled", "threshold", "durationSeconds"}.
    nlohmann::json toJSON() const;
    // Reads that form strictly: all four keys, the right types, a known kind.
    static std::optional<AlertRuleConfig> fromJSON(const nlohmann::json& object);

    friend bool operator==(const AlertRuleConfig&, const AlertRuleConfig&) = default;
};

}  // namespace zentrol

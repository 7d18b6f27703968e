#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/alerts/AlertFiring.h"
#include "core/alerts/AlertRuleSet.h"
#include "core/alerts/AlertStreaks.h"

namespace zentrol {

// One app's usage, summed over its processes by the caller.
struct AppUsage {
    std::string app;
    int32_t pid = 0;  // a process of the app, reported as the firing's pid
    std::optional<double> cpuPercent;
    std::optional<uint64_t> memoryBytes;

    friend bool operator==(const AppUsage&, const AppUsage&) = default;
};

// The user's per-app limits, keyed by rule id, with the shared streak rule.
struct AppLimitEngine {
    AlertStreaks<std::string> alerts;
    std::optional<Date> lastDate;

    void reset() { *this = {}; }
    // Firings in the order of the rule set's app rules.
    std::vector<AlertFiring> step(const std::vector<AppUsage>& usages, const AlertRuleSet& rules, Date now);
};

}  // namespace zentrol

#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "core/common/EnumRaw.h"

namespace zentrol {

// A user's limit on one app's CPU or memory.
struct AppAlertRule {
    enum class Metric { cpu, memory };

    std::string app;
    Metric metric = Metric::cpu;
    double threshold = 0;  // CPU percent of one core, or bytes
    double durationSeconds = 0;
    bool isEnabled = true;

    static constexpr std::pair<double, double> cpuThresholdRange{5, 6400};
    static constexpr std::pair<double, double> memoryThresholdRange{67108864.0, 549755813888.0};
    static constexpr double defaultDuration = 300;

    static std::pair<double, double> thresholdRange(Metric metric)
    {
        return metric == Metric::cpu ? cpuThresholdRange : memoryThresholdRange;
    }

    // The app lower-cased, "|", the metric: "builder|memory". One rule per id.
    std::string id() const;
    // Threshold in the metric's range (its minimum for a non-finite value);
    // duration in 5 … 3600 s (300 for a non-finite value).
    AppAlertRule clamped() const;
    // "CPU above 150% for 5m 00s".
    std::string summary() const;
    // A threshold or usage in the metric's unit: "150%" or a byte text.
    static std::string valueText(Metric metric, double value);

    // The stored form {"app", "metric", "threshold", "durationSeconds", "isEnabled"}.
    nlohmann::json toJSON() const;
    // Reads that form strictly: all five keys with the right types, a known metric.
    static std::optional<AppAlertRule> fromJSON(const nlohmann::json& object);

    friend bool operator==(const AppAlertRule&, const AppAlertRule&) = default;
};

constexpr std::string_view rawValue(AppAlertRule::Metric metric)
{
    return metric == AppAlertRule::Metric::cpu ? "cpu" : "memory";
}

constexpr std::string_view title(AppAlertRule::Metric metric)
{
    return metric == AppAlertRule::Metric::cpu ? "CPU" : "Memory";
}

template <>
struct EnumCases<AppAlertRule::Metric> {
    static constexpr std::array all{AppAlertRule::Metric::cpu, AppAlertRule::Metric::memory};
};

}  // namespace zentrol

#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/common/EnumRaw.h"

namespace zentrol {

// A user's limit on one app's CPU or memory.
struct AppAlertRule {
    enum class Metric { cpu, memory };

    std::string app;
    Metric metric = Metric::cpu;
    double threshold = 0;
    double durationSeconds = 0;
    bool isEnabled = true;

    friend bool operator==(const AppAlertRule&, const AppAlertRule&) = default;
};

constexpr std::string_view rawValue(AppAlertRule::Metric metric)
{
    return metric == AppAlertRule::Metric::cpu ? "cpu" : "memory";
}

template <>
struct EnumCases<AppAlertRule::Metric> {
    static constexpr std::array all{AppAlertRule::Metric::cpu, AppAlertRule::Metric::memory};
};

}  // namespace zentrol

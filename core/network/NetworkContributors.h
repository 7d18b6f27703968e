#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/common/Date.h"
#include "core/process/ProcessRow.h"
#include "core/process/ThroughputCalculator.h"

namespace zentrol {

// One row of the per-app network list.
struct NetworkAppUsage {
    int32_t id = 0;  // a pid, or an app group's id for a group of several processes
    std::string name;
    double inPerSec = 0;
    double outPerSec = 0;

    double totalPerSec() const { return inPerSec + outPerSec; }
    friend bool operator==(const NetworkAppUsage&, const NetworkAppUsage&) = default;
};

// Per-process rates folded into per-app rows, busiest first.
struct NetworkContributors {
    // Apps and lone processes with a rate above zero; pids with a rate and no
    // row are named from `names`, else "pid N". Ties go to the smaller id.
    static std::vector<NetworkAppUsage> apps(const std::vector<ProcessRow>& rows, const PidMap<Throughput>& rates,
                                             const PidMap<std::string>& names);
    // The same rows summed per display name.
    static std::unordered_map<std::string, Throughput> ratesByName(const std::vector<ProcessRow>& rows,
                                                                   const PidMap<Throughput>& rates);
    static std::unordered_map<std::string, Throughput> sumByName(const std::vector<NetworkAppUsage>& apps);
    // "↓ 1.2 KB/s  ↑ 300 B/s"
    static std::string rateSummary(std::optional<double> inPerSec, std::optional<double> outPerSec);
};

// How often per-process traffic is read while the app is in the background.
struct NetworkSamplingPolicy {
    static constexpr double minimumInterval = 55;
    static bool shouldSample(bool force, std::optional<Date> lastAttempt, Date now);
};

}  // namespace zentrol

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Date.h"
#include "core/common/EnumRaw.h"
#include "core/system/HostCPUUsage.h"

namespace zentrol {

enum class CoreKind { performance, efficiency, unknown };

constexpr std::string_view rawValue(CoreKind k)
{
    switch (k) {
    case CoreKind::performance: return "performance";
    case CoreKind::efficiency: return "efficiency";
    case CoreKind::unknown: return "unknown";
    }
    return "unknown";
}

template <>
struct EnumCases<CoreKind> {
    static constexpr std::array all{CoreKind::performance, CoreKind::efficiency, CoreKind::unknown};
};

constexpr std::string_view shortLabel(CoreKind k)
{
    switch (k) {
    case CoreKind::performance: return "P";
    case CoreKind::efficiency: return "E";
    case CoreKind::unknown: return "";
    }
    return "";
}

constexpr std::string_view title(CoreKind k)
{
    switch (k) {
    case CoreKind::performance: return "Performance";
    case CoreKind::efficiency: return "Efficiency";
    case CoreKind::unknown: return "Cores";
    }
    return "Cores";
}

// The kind of each logical core, in core-index order.
struct CoreTopology {
    std::vector<CoreKind> kinds;

    int64_t performanceCount() const;
    int64_t efficiencyCount() const;
    bool isHybrid() const { return performanceCount() > 0 && efficiencyCount() > 0; }
    // "8 P · 4 E", or "10 cores"
    std::string summary() const;

    // Labels ("P"/"E", one per core) win when they fit; otherwise two counts
    // that add up put the efficiency cores first.
    static CoreTopology resolve(int64_t coreCount, std::optional<int64_t> performanceCount,
                                std::optional<int64_t> efficiencyCount,
                                const std::optional<std::vector<std::string>>& labels);

    // Linux's hybrid CPUs list their cores in /sys/devices/cpu_core/cpus and
    // cpu_atom/cpus ("0-7,16"): labels for the cores listed, nothing unless
    // every core is in exactly one list.
    static std::optional<std::vector<std::string>> labelsFromCPULists(int64_t coreCount, std::string_view performanceCPUs,
                                                                      std::string_view efficiencyCPUs);
    // ARM's cpu_capacity per core: with exactly two distinct values the
    // lower is efficiency.
    static std::optional<std::vector<std::string>> labelsFromCapacities(const std::vector<int64_t>& capacities);

    friend bool operator==(const CoreTopology&, const CoreTopology&) = default;
};

struct CoreBar {
    int64_t index = 0;
    double usage = 0;

    int64_t id() const { return index; }
    friend bool operator==(const CoreBar&, const CoreBar&) = default;
};

struct CoreCluster {
    CoreKind kind = CoreKind::unknown;
    std::vector<CoreBar> bars;

    std::string_view id() const { return rawValue(kind); }
    double average() const;

    // Performance then efficiency cores on a hybrid CPU, else one cluster.
    static std::vector<CoreCluster> clusters(const std::vector<double>& perCore, const CoreTopology& topology);

    friend bool operator==(const CoreCluster&, const CoreCluster&) = default;
};

struct LoadAverage {
    double one = 0;
    double five = 0;
    double fifteen = 0;

    // The first three values, each finite and not negative.
    static std::optional<LoadAverage> from(const std::vector<double>& values);
    // "1.23 · 0.98 · 0.50"
    std::string text() const;

    friend bool operator==(const LoadAverage&, const LoadAverage&) = default;
};

struct PerCoreUsage {
    // Busy share of each core between two readings, capped at 1.
    static std::optional<std::vector<double>> usage(const std::optional<std::vector<HostCPUTicks>>& previous,
                                                    const std::vector<HostCPUTicks>& current);
    static std::optional<double> average(const std::vector<double>& usages);
};

struct Uptime {
    static std::optional<double> seconds(Date bootTime, Date now);
    // "3d 4h", "2h 13m", "5m"; "—" when unknown.
    static std::string text(std::optional<double> seconds);
};

struct CPUDetail {
    std::optional<std::vector<double>> perCore;
    CoreTopology topology;
    std::optional<LoadAverage> load;
    std::optional<Date> bootTime;

    friend bool operator==(const CPUDetail&, const CPUDetail&) = default;
};

}  // namespace zentrol

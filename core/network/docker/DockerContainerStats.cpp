#include "core/network/docker/DockerContainerStats.h"

#include <algorithm>

namespace zentrol {
namespace {

double percent(double cpus, uint64_t cpuDelta, uint64_t systemDelta)
{
    const double ratio = static_cast<double>(cpuDelta) / static_cast<double>(systemDelta);
    return cpus * ratio * 100.0;
}

}  // namespace

std::optional<double> DockerContainerStats::memoryFraction() const
{
    if (!memoryUsed || !memoryLimit || *memoryLimit == 0) return std::nullopt;
    return std::min(1.0, static_cast<double>(*memoryUsed) / static_cast<double>(*memoryLimit));
}

DockerContainerStats DockerCPUCalculator::stats(const std::string& id, const DockerRawStats& raw)
{
    DockerContainerStats result{std::nullopt, raw.memoryUsed, raw.memoryLimit};
    if (!raw.cpuTotal || !raw.systemTotal || *raw.systemTotal == 0) return result;

    const uint64_t total = *raw.cpuTotal, system = *raw.systemTotal;
    const double cpus = raw.onlineCPUs >= 2 ? static_cast<double>(raw.onlineCPUs) : 1.0;

    if (raw.preCPUTotal && raw.preSystemTotal && *raw.preSystemTotal != 0 && system > *raw.preSystemTotal &&
        total >= *raw.preCPUTotal) {
        result.cpuPercent = percent(cpus, total - *raw.preCPUTotal, system - *raw.preSystemTotal);
    } else if (const auto it = previous_.find(id);
               it != previous_.end() && it->second.system < system && it->second.total <= total) {
        result.cpuPercent = percent(cpus, total - it->second.total, system - it->second.system);
    }
    previous_[id] = Counters{total, system};
    return result;
}

void DockerCPUCalculator::prune(const std::unordered_set<std::string>& keeping)
{
    std::erase_if(previous_, [&](const auto& entry) { return !keeping.contains(entry.first); });
}

}  // namespace zentrol

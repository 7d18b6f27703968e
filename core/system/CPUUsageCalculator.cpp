#include "core/system/CPUUsageCalculator.h"

#include <cmath>

namespace zentrol {

PidMap<double> CPUUsageCalculator::update(const std::vector<ProcessSample>& samples, uint64_t clockNs, Date now)
{
    const bool fresh = !lastMonotonicNs_ || clockNs <= *lastMonotonicNs_;

    if (!fresh && clockNs - *lastMonotonicNs_ < minimumIntervalNs_) {
        PidMap<double> cached;
        for (const auto& sample : samples) {
            const auto result = lastResult_.find(sample.pid);
            if (result == lastResult_.end()) continue;
            const auto baseline = previous_.find(sample.pid);
            if (baseline == previous_.end() || !isSameProcess(baseline->second.startTime, sample.startTime)) continue;
            cached[sample.pid] = result->second;
        }
        return cached;
    }

    const uint64_t elapsed = fresh ? 0 : clockNs - *lastMonotonicNs_;
    PidMap<double> result;
    result.reserve(samples.size());
    PidMap<Previous> baselines;
    baselines.reserve(samples.size());

    for (const auto& sample : samples) {
        if (!sample.cpuTimeNs) continue;
        const uint64_t cpu = *sample.cpuTimeNs;
        baselines[sample.pid] = Previous{cpu, sample.startTime};
        if (fresh) continue;

        uint64_t used = 0;
        const auto baseline = previous_.find(sample.pid);
        if (baseline != previous_.end() && isSameProcess(baseline->second.startTime, sample.startTime)) {
            if (cpu < baseline->second.cpuTimeNs) continue;  // a reset
            used = cpu - baseline->second.cpuTimeNs;
        } else if (sample.startTime && lastDate_ && *sample.startTime >= *lastDate_) {
            used = cpu;  // born during the interval
        } else {
            continue;
        }
        const double percent = static_cast<double>(used) / static_cast<double>(elapsed) * 100.0;
        if (!std::isfinite(percent)) continue;
        result[sample.pid] = percent < 0 ? 0 : percent;
    }

    previous_ = std::move(baselines);
    lastMonotonicNs_ = clockNs;
    lastDate_ = now;
    lastResult_ = result;
    return result;
}

void CPUUsageCalculator::reset()
{
    previous_.clear();
    lastMonotonicNs_.reset();
    lastDate_.reset();
    lastResult_.clear();
}

}  // namespace zentrol

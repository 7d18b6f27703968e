#include "core/process/CPUUsageCalculator.h"

#include <cmath>

namespace zentrol {

const PidMap<double>& CPUUsageCalculator::update(const std::vector<ProcessSample>& samples, uint64_t clockNs, Date now)
{
    if (const auto* cached = cachedAnswer(samples, clockNs)) return *cached;

    const bool fresh = isFresh(clockNs);
    const uint64_t elapsed = elapsedNs(clockNs);
    beginStep();

    for (const auto& sample : samples) {
        if (!sample.cpuTimeNs) continue;
        const uint64_t cpu = *sample.cpuTimeNs;
        const Previous* baseline = replaceBaseline(sample, Previous{cpu, sample.startTime});
        if (fresh) continue;

        uint64_t used = 0;
        if (baseline) {
            if (cpu < baseline->cpuTimeNs) continue;  // a reset
            used = cpu - baseline->cpuTimeNs;
        } else if (bornDuringInterval(sample)) {
            used = cpu;
        } else {
            continue;
        }
        const double percent = static_cast<double>(used) / static_cast<double>(elapsed) * 100.0;
        if (!std::isfinite(percent)) continue;
        setResult(sample.pid, percent < 0 ? 0 : percent);
    }

    return commit(clockNs, now);
}

}  // namespace zentrol

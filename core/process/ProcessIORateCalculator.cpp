#include "core/process/ProcessIORateCalculator.h"

#include <cmath>

namespace zentrol {

PidMap<ProcessIORates> ProcessIORateCalculator::update(const std::vector<ProcessSample>& samples, uint64_t clockNs, Date now)
{
    const bool fresh = !lastMonotonicNs_ || clockNs <= *lastMonotonicNs_;

    if (!fresh && clockNs - *lastMonotonicNs_ < minimumIntervalNs_) {
        // Too soon for new rates: answer from the last full step.
        PidMap<ProcessIORates> cached;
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
    const double seconds = static_cast<double>(elapsed) / 1'000'000'000.0;
    PidMap<ProcessIORates> result;
    result.reserve(samples.size());
    PidMap<Previous> baselines;
    baselines.reserve(samples.size());

    for (const auto& sample : samples) {
        if (!sample.io) continue;
        const ProcessIOCounters& current = *sample.io;
        baselines[sample.pid] = Previous{current, sample.startTime};
        if (fresh) continue;

        ProcessIOCounters delta;
        const auto baseline = previous_.find(sample.pid);
        if (baseline != previous_.end() && isSameProcess(baseline->second.startTime, sample.startTime)) {
            const ProcessIOCounters& before = baseline->second.counters;
            if (current.diskBytesRead < before.diskBytesRead || current.diskBytesWritten < before.diskBytesWritten ||
                current.idleWakeups < before.idleWakeups || current.interruptWakeups < before.interruptWakeups)
                continue;  // a reset, not a wrap
            delta = {current.diskBytesRead - before.diskBytesRead, current.diskBytesWritten - before.diskBytesWritten,
                     current.idleWakeups - before.idleWakeups, current.interruptWakeups - before.interruptWakeups};
        } else if (sample.startTime && lastDate_ && *sample.startTime >= *lastDate_) {
            delta = current;  // born during the interval
        } else {
            continue;
        }
        if (elapsed == 0) continue;

        const ProcessIORates rates{static_cast<double>(delta.diskBytesRead) / seconds,
                                   static_cast<double>(delta.diskBytesWritten) / seconds,
                                   static_cast<double>(delta.idleWakeups) / seconds,
                                   static_cast<double>(delta.interruptWakeups) / seconds};
        if (!std::isfinite(rates.diskReadBytesPerSec) || !std::isfinite(rates.diskWriteBytesPerSec) ||
            !std::isfinite(rates.idleWakeupsPerSec) || !std::isfinite(rates.interruptWakeupsPerSec))
            continue;
        result[sample.pid] = rates;
    }

    previous_ = std::move(baselines);
    lastMonotonicNs_ = clockNs;
    lastDate_ = now;
    lastResult_ = result;
    return result;
}

void ProcessIORateCalculator::reset()
{
    previous_.clear();
    lastMonotonicNs_.reset();
    lastDate_.reset();
    lastResult_.clear();
}

}  // namespace zentrol

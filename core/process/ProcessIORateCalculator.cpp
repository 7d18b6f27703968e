#include "core/process/ProcessIORateCalculator.h"

#include <cmath>

namespace zentrol {

const PidMap<ProcessIORates>& ProcessIORateCalculator::update(const std::vector<ProcessSample>& samples, uint64_t clockNs, Date now)
{
    if (const auto* cached = cachedAnswer(samples, clockNs)) return *cached;

    const bool fresh = isFresh(clockNs);
    const uint64_t elapsed = elapsedNs(clockNs);
    const double seconds = static_cast<double>(elapsed) / 1'000'000'000.0;
    beginStep();

    for (const auto& sample : samples) {
        if (!sample.io) continue;
        const ProcessIOCounters& current = *sample.io;
        const Previous* baseline = replaceBaseline(sample, Previous{current, sample.startTime});
        if (fresh) continue;

        ProcessIOCounters delta;
        if (baseline) {
            const ProcessIOCounters& before = baseline->counters;
            if (current.diskBytesRead < before.diskBytesRead || current.diskBytesWritten < before.diskBytesWritten ||
                current.idleWakeups < before.idleWakeups || current.interruptWakeups < before.interruptWakeups)
                continue;  // a reset, not a wrap
            delta = {current.diskBytesRead - before.diskBytesRead, current.diskBytesWritten - before.diskBytesWritten,
                     current.idleWakeups - before.idleWakeups, current.interruptWakeups - before.interruptWakeups};
        } else if (bornDuringInterval(sample)) {
            delta = current;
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
        setResult(sample.pid, rates);
    }

    return commit(clockNs, now);
}

}  // namespace zentrol

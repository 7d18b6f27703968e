#include "core/network/ProcessNetworkRateCalculator.h"

#include <algorithm>

namespace zentrol {

void ProcessNetworkRateCalculator::makeBaseline(const std::vector<ProcessNetworkCounters>& counters, uint64_t monotonicNs)
{
    previous_.clear();
    for (const auto& c : counters) previous_.insert_or_assign(c.pid, c);
    lastMonotonicNs_ = monotonicNs;
}

std::optional<PidMap<Throughput>> ProcessNetworkRateCalculator::rates(const std::vector<ProcessNetworkCounters>& counters,
                                                                      uint64_t monotonicNs)
{
    if (!lastMonotonicNs_ || monotonicNs <= *lastMonotonicNs_) {
        makeBaseline(counters, monotonicNs);
        return std::nullopt;
    }
    const uint64_t elapsedNs = monotonicNs - *lastMonotonicNs_;
    if (elapsedNs < minimumIntervalNs_) return std::nullopt;
    const double seconds = static_cast<double>(elapsedNs) / 1e9;

    PidMap<Throughput> result;
    unmeasured_.clear();
    for (const auto& c : counters) {
        const auto p = previous_.find(c.pid);
        if (p == previous_.end() || p->second.name != c.name) {
            unmeasured_.push_back(c.pid);
            continue;
        }
        const bool inBack = c.bytesIn < p->second.bytesIn;
        const bool outBack = c.bytesOut < p->second.bytesOut;
        const uint64_t deltaIn = inBack ? 0 : c.bytesIn - p->second.bytesIn;
        const uint64_t deltaOut = outBack ? 0 : c.bytesOut - p->second.bytesOut;
        if (inBack && outBack) unmeasured_.push_back(c.pid);
        if ((deltaIn == 0 && deltaOut == 0) || (inBack && outBack)) continue;
        result[c.pid] = {static_cast<double>(deltaIn) / seconds, static_cast<double>(deltaOut) / seconds};
    }
    std::sort(unmeasured_.begin(), unmeasured_.end());
    makeBaseline(counters, monotonicNs);
    return result;
}

void ProcessNetworkRateCalculator::reset()
{
    previous_.clear();
    unmeasured_.clear();
    lastMonotonicNs_.reset();
}

}  // namespace zentrol

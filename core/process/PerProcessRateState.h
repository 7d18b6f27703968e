#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/process/ProcessRow.h"

namespace zentrol {

// What the per-process rate calculators share: baselines per pid, the last
// full step, and the rule that a step closer than the minimum interval
// answers from the last full step. `Baseline` carries a `startTime`.
template <class Baseline, class Result>
class PerProcessRateState {
public:
    explicit PerProcessRateState(uint64_t minimumIntervalNs) : minimumIntervalNs_(minimumIntervalNs) {}

    uint64_t minimumIntervalNs() const { return minimumIntervalNs_; }

    void reset()
    {
        previous_.clear();
        lastMonotonicNs_.reset();
        lastDate_.reset();
        lastResult_.clear();
    }

protected:
    // A first step, or a clock that did not advance.
    bool isFresh(uint64_t clockNs) const { return !lastMonotonicNs_ || clockNs <= *lastMonotonicNs_; }
    uint64_t elapsedNs(uint64_t clockNs) const { return isFresh(clockNs) ? 0 : clockNs - *lastMonotonicNs_; }

    // The last full step's answers for the samples that are still the same
    // processes, when this step comes too soon; nothing otherwise.
    std::optional<PidMap<Result>> cachedAnswer(const std::vector<ProcessSample>& samples, uint64_t clockNs) const
    {
        if (isFresh(clockNs) || clockNs - *lastMonotonicNs_ >= minimumIntervalNs_) return std::nullopt;
        PidMap<Result> cached;
        for (const auto& sample : samples) {
            const auto result = lastResult_.find(sample.pid);
            if (result == lastResult_.end()) continue;
            const auto baseline = previous_.find(sample.pid);
            if (baseline == previous_.end() || !isSameProcess(baseline->second.startTime, sample.startTime)) continue;
            cached[sample.pid] = result->second;
        }
        return cached;
    }

    // The sample's baseline when it describes the same process; null when
    // there is none or the pid was reused.
    const Baseline* sameProcessBaseline(const ProcessSample& sample) const
    {
        const auto baseline = previous_.find(sample.pid);
        if (baseline == previous_.end() || !isSameProcess(baseline->second.startTime, sample.startTime)) return nullptr;
        return &baseline->second;
    }

    // A pid without a usable baseline counts whole when it began during the interval.
    bool bornDuringInterval(const ProcessSample& sample) const
    {
        return sample.startTime && lastDate_ && *sample.startTime >= *lastDate_;
    }

    void commit(PidMap<Baseline>&& baselines, uint64_t clockNs, Date now, const PidMap<Result>& result)
    {
        previous_ = std::move(baselines);
        lastMonotonicNs_ = clockNs;
        lastDate_ = now;
        lastResult_ = result;
    }

private:
    uint64_t minimumIntervalNs_;
    PidMap<Baseline> previous_;
    std::optional<uint64_t> lastMonotonicNs_;
    std::optional<Date> lastDate_;
    PidMap<Result> lastResult_;
};

}  // namespace zentrol

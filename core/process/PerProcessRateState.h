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
        cached_.clear();
    }

protected:
    // A first step, or a clock that did not advance.
    bool isFresh(uint64_t clockNs) const { return !lastMonotonicNs_ || clockNs <= *lastMonotonicNs_; }
    uint64_t elapsedNs(uint64_t clockNs) const { return isFresh(clockNs) ? 0 : clockNs - *lastMonotonicNs_; }

    // The last full step's answers for the samples that are still the same
    // processes, when this step comes too soon; null otherwise. Valid until
    // the next step.
    const PidMap<Result>* cachedAnswer(const std::vector<ProcessSample>& samples, uint64_t clockNs)
    {
        if (isFresh(clockNs) || clockNs - *lastMonotonicNs_ >= minimumIntervalNs_) return nullptr;
        cached_.clear();
        for (const auto& sample : samples) {
            const auto result = lastResult_.find(sample.pid);
            if (result == lastResult_.end()) continue;
            const auto baseline = previous_.find(sample.pid);
            if (baseline == previous_.end() || !isSameProcess(baseline->second.baseline.startTime, sample.startTime))
                continue;
            cached_[sample.pid] = result->second;
        }
        return &cached_;
    }

    // Begins a full step: baselines the step does not set are dropped when
    // it is committed.
    void beginStep() { ++step_; }

    // Sets the pid's baseline for this step and hands back the one of the
    // step before when it describes the same process; null when there is
    // none or the pid was reused. Baselines are kept in place from step to
    // step, so a tick allocates only for pids it has not seen.
    const Baseline* replaceBaseline(const ProcessSample& sample, const Baseline& next)
    {
        auto [entry, added] = previous_.try_emplace(sample.pid);
        Entry& kept = entry->second;
        if (kept.step != step_) {
            // The first sample of the pid in this step: what it had becomes the earlier step's.
            kept.hadBefore = !added && kept.step + 1 == step_;
            kept.before = std::move(kept.baseline);
            kept.step = step_;
        }
        kept.baseline = next;
        if (!kept.hadBefore || !isSameProcess(kept.before.startTime, sample.startTime)) return nullptr;
        return &kept.before;
    }

    // A pid without a usable baseline counts whole when it began during the interval.
    bool bornDuringInterval(const ProcessSample& sample) const
    {
        return sample.startTime && lastDate_ && *sample.startTime >= *lastDate_;
    }

    // The pid's answer of this step, whose baseline the step has set.
    void setResult(int32_t pid, const Result& result)
    {
        lastResult_[pid] = result;
        previous_.find(pid)->second.resultStep = step_;
    }

    // Ends a full step: its answers, kept in place like the baselines.
    const PidMap<Result>& commit(uint64_t clockNs, Date now)
    {
        std::erase_if(previous_, [this](const auto& entry) { return entry.second.step != step_; });
        std::erase_if(lastResult_, [this](const auto& entry) {
            const auto baseline = previous_.find(entry.first);
            return baseline == previous_.end() || baseline->second.resultStep != step_;
        });
        lastMonotonicNs_ = clockNs;
        lastDate_ = now;
        return lastResult_;
    }

private:
    struct Entry {
        Baseline baseline;
        Baseline before;  // while a step sets `baseline`: the earlier step's
        uint64_t step = 0;
        uint64_t resultStep = 0;  // the step that last gave the pid an answer
        bool hadBefore = false;
    };

    uint64_t minimumIntervalNs_;
    uint64_t step_ = 0;
    PidMap<Entry> previous_;
    std::optional<uint64_t> lastMonotonicNs_;
    std::optional<Date> lastDate_;
    PidMap<Result> lastResult_;
    PidMap<Result> cached_;
};

}  // namespace zentrol

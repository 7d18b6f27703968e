#include "Zentrol/Live/TimelineRecorder.h"

#include <algorithm>

#include "core/common/ZentrolPaths.h"
#include "core/history/TimelineDownsampler.h"

namespace zentrol {

TimelineRecorder::TimelineRecorder(std::optional<std::string> filePath, TimelinePolicy policy, const Clock& clock)
    : filePath_(filePath), state_(std::make_shared<State>(policy, std::move(filePath), clock)),
      queue_(std::string(ZentrolPaths::appBundleID).append(".timeline"))
{
    auto state = state_;
    queue_.async([state] {
        state->store.load();
        state->anchorDate = state->clock.now();
        state->anchorContinuousNs = state->clock.continuousNs();
        state->store.compact(state->anchorDate);
    });
}

TimelineRecorder::~TimelineRecorder() { state_->released = true; }

void TimelineRecorder::recordSample(State& state, const TimelineSample& sample)
{
    state.store.append(sample);
    const uint64_t continuous = state.clock.continuousNs();
    // A date counts only as far ahead of the last trusted one as real time
    // (the continuous clock, with the store's slack) has passed, so a clock
    // set forward neither dates the compaction in the future, which would
    // stop every later one, nor compacts on every sample.
    const double elapsed = static_cast<double>(continuous - state.anchorContinuousNs) / 1e9;
    const Date trusted = std::min(sample.date, state.anchorDate + (elapsed + TimelineStore::clockSlack));
    if (state.lastCompaction && !(trusted - *state.lastCompaction > compactionInterval)) return;
    state.lastCompaction = trusted;
    state.anchorDate = trusted;
    state.anchorContinuousNs = continuous;
    state.store.compact(sample.date);
}

void TimelineRecorder::record(const TimelineSample& sample)
{
    std::weak_ptr<State> weak = state_;
    queue_.async([weak, sample] {
        auto state = weak.lock();
        if (!state || state->released) return;
        recordSample(*state, sample);
        reportSaving(*state);
    });
}

void TimelineRecorder::record(const TimelineOffenderSnapshot& offenders)
{
    auto state = state_;
    queue_.async([state, offenders] {
        state->store.append(offenders);
        reportSaving(*state);
    });
}

void TimelineRecorder::setRetention(TimelineRetention retention)
{
    auto state = state_;
    queue_.async([state, retention] {
        state->store.policy.retention = seconds(retention);
        state->store.compact(state->clock.now());
        reportSaving(*state);
    });
}

void TimelineRecorder::erase(QObject* context, std::function<void()> completion)
{
    auto state = state_;
    QPointer<QObject> guard(context);
    queue_.async([state, guard, completion = std::move(completion)]() mutable {
        state->store.erase();
        onGuiThread(guard, std::move(completion));
    });
}

void TimelineRecorder::watchSaving(QObject* context, std::function<void(std::optional<std::string>)> told)
{
    auto state = state_;
    QPointer<QObject> guard(context);
    queue_.async([state, guard, told = std::move(told)]() mutable {
        state->savingContext = guard;
        state->savingTold = std::move(told);
        state->savingSaid.reset();
        reportSaving(*state);
    });
}

void TimelineRecorder::reportSaving(State& state)
{
    auto now = state.store.notSaved();
    // Said once while it lasts; a write that worked ends it.
    if (now.has_value() == state.savingSaid.has_value() || !state.savingTold) return;
    state.savingSaid = now;
    onGuiThread(state.savingContext, [told = state.savingTold, now = std::move(now)]() mutable { told(std::move(now)); });
}

TimelineRecorder::Summary TimelineRecorder::buildSummary(const TimelineStore& store, TimelineZoom zoom, Date now)
{
    const double span = seconds(zoom);
    Summary summary;
    summary.series = TimelineDownsampler::series(store.samples(), now + -span, now, bucketCount(zoom));
    summary.earliest = store.earliest();
    summary.bytes = store.fileBytes();
    summary.slowMoments = TimelineInsights::slowMoments(summary.series, 5, span / 24, 0.55);
    summary.damage = store.damage();
    return summary;
}

void TimelineRecorder::summary(TimelineZoom zoom, Date now, QObject* context, std::function<void(Summary)> completion)
{
    query([zoom, now](TimelineStore& store) { return buildSummary(store, zoom, now); }, context,
          std::move(completion));
}

void TimelineRecorder::moment(Date at, QObject* context, std::function<void(TimelineMoment)> completion)
{
    query(
        [at](TimelineStore& store) {
            TimelineMoment moment;
            moment.date = at;
            moment.sample = store.sample(at);
            moment.offenders = store.offenderSnapshot(at);
            return moment;
        },
        context, std::move(completion));
}

}  // namespace zentrol

#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Zentrol/Common/OffThread.h"
#include "Zentrol/Live/TimelineRecording.h"
#include "services/SerialQueue.h"
#include "core/common/Clock.h"
#include "core/health/TimelineInsights.h"
#include "core/history/TimelineMoment.h"
#include "core/history/TimelinePolicy.h"
#include "core/history/TimelineStore.h"
#include "core/history/TimelineZoom.h"

namespace zentrol {

// Owns the history store while the app runs. Every store access runs on the
// ".timeline" queue; requests return at once and answers come back on the GUI
// thread, to a completion that runs only while its context object lives.
class TimelineRecorder final : public TimelineRecording {
public:
    static constexpr double compactionInterval = 3600;

    struct Summary {
        std::vector<TimelineSample> series;
        std::optional<Date> earliest;
        int64_t bytes = 0;
        std::vector<SlowMoment> slowMoments;
        // The history file could not be read in full: what the user is told.
        std::optional<std::string> damage;
    };

    TimelineRecorder(std::optional<std::string> filePath, TimelinePolicy policy,
                     const Clock& clock = SystemClock::shared());
    ~TimelineRecorder() override;

    void record(const TimelineSample& sample) override;
    void record(const TimelineOffenderSnapshot& offenders) override;
    void setRetention(TimelineRetention retention);
    void erase(QObject* context, std::function<void()> completion);
    void summary(TimelineZoom zoom, Date now, QObject* context, std::function<void(Summary)> completion);
    void moment(Date at, QObject* context, std::function<void(TimelineMoment)> completion);
    // Told on the GUI thread, while `context` lives, when writing the file
    // starts to fail (with the sentence) and when it works again (none).
    void watchSaving(QObject* context, std::function<void(std::optional<std::string>)> told);

    template <typename Work, typename Completion>
    void query(Work work, QObject* context, Completion completion)
    {
        auto shared = state_;
        QPointer<QObject> guard(context);
        queue_.async([shared, work = std::move(work), guard, completion = std::move(completion)]() mutable {
            auto value = work(shared->store);
            onGuiThread(guard, [completion = std::move(completion), value = std::move(value)]() mutable {
                completion(std::move(value));
            });
        });
    }

    // The summary of a zoom's window ending at `now`; runs on the caller's thread.
    static Summary buildSummary(const TimelineStore& store, TimelineZoom zoom, Date now);
    const std::string& queueLabel() const { return queue_.label(); }
    // The history file, fixed for the recorder's life (any thread).
    const std::optional<std::string>& filePath() const { return filePath_; }

private:
    struct State {
        State(TimelinePolicy policy, std::optional<std::string> filePath, const Clock& clock)
            : store(policy, std::move(filePath), clock), clock(clock)
        {
        }
        TimelineStore store;
        const Clock& clock;
        // When a recorded sample last caused a compaction, on the store's clock
        // rules: a wall clock set forward cannot move it into the future.
        std::optional<Date> lastCompaction;
        Date anchorDate;
        uint64_t anchorContinuousNs = 0;
        // Set when the recorder goes: samples still queued are then dropped.
        std::atomic<bool> released{false};
        // On the queue only: who hears how saving goes, and what it last heard.
        QPointer<QObject> savingContext;
        std::function<void(std::optional<std::string>)> savingTold;
        std::optional<std::string> savingSaid;
    };

    static void recordSample(State& state, const TimelineSample& sample);
    // After a store step that may have written: tells a change in how saving goes.
    static void reportSaving(State& state);

    std::optional<std::string> filePath_;
    std::shared_ptr<State> state_;
    SerialQueue queue_;
};

}  // namespace zentrol

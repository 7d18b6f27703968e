#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Zentrol/Live/TimelineRecording.h"
#include "core/common/Clock.h"
#include "core/common/Date.h"
#include "core/health/TimelineInsights.h"
#include "core/history/TimelineMoment.h"
#include "core/history/TimelinePolicy.h"
#include "core/history/TimelineZoom.h"

namespace zentrol {

class SettingsStore;
class TimelineRecorder;

// The recorded history's observable state: the shown window (zoom and end),
// its bucketed samples and slow moments, how far back and how large the
// history is, the replayed moment, and the two history settings. One instance
// for the process; GUI thread only. Setters notify only on a real change.
class TimelineModel : public QObject {
    Q_OBJECT
public:
    static constexpr const char* enabledKey = "zentrol.timeline.enabled";
    static constexpr const char* retentionKey = "zentrol.timeline.retentionDays";

    // Reads "zentrol.timeline.enabled" (true unless stored false) and the
    // retention (week unless 1, 30 or 90 days are stored). Without a recorder,
    // samples and offender snapshots are dropped and nothing is read back.
    TimelineModel(SettingsStore& settings, std::unique_ptr<TimelineRecording> recorder, QObject* parent = nullptr);
    TimelineModel(SettingsStore& settings, std::unique_ptr<TimelineRecording> recorder, const Clock& clock,
                  QObject* parent = nullptr);
    ~TimelineModel() override;

    // The app's recorder on the history file (in memory alone without a data
    // folder), with the policy for the stored retention.
    static std::unique_ptr<TimelineRecorder> makeRecorder(SettingsStore& settings);
    static TimelineRetention storedRetention(const SettingsStore& settings);
    static TimelinePolicy policy(TimelineRetention retention);

    bool isEnabled() const { return enabled_; }
    // Stores the setting.
    void setEnabled(bool enabled);
    TimelineRecording* recorder() const { return recorder_.get(); }
    // The recorder that can also read the history back; null for a recorder
    // that only takes records.
    TimelineRecorder* historyRecorder() const { return history_; }

    TimelineRetention retention() const { return retention_; }
    // Stores the setting and compacts the history to it.
    void setRetention(TimelineRetention retention);

    TimelineZoom zoom() const { return zoom_; }
    // Only changes the field; callers reload afterwards.
    void setZoom(TimelineZoom zoom);
    // Asks for the shown window's series again (after a zoom change).
    void reloadSeries();
    // Asks the recorder for the current zoom's summary ending now.
    void reload();
    // Asks only what the file holds now and since when, which each recorded
    // sample changes: cheap enough for every tick of a view that shows them.
    void refreshFile();
    void applySummary(std::vector<TimelineSample> series, std::optional<Date> earliest, int64_t bytes,
                      std::vector<SlowMoment> slowMoments, Date now);

    // What the user is told about a history file that could not be read in
    // full; none while it reads.
    const std::optional<QString>& damage() const { return damage_; }
    void noteDamage(const std::optional<std::string>& sentence);
    // While the history file can't be written: the sentence that says why.
    const std::optional<QString>& notSaved() const { return notSaved_; }
    // The notices' subject of that sentence.
    static constexpr const char* notSavedSubject = "timeline.zntl not saved";

    const std::vector<TimelineSample>& series() const { return series_; }
    const std::vector<SlowMoment>& slowMoments() const { return slowMoments_; }
    std::optional<Date> earliest() const { return earliest_; }
    int64_t fileBytes() const { return fileBytes_; }
    Date windowEnd() const { return windowEnd_; }
    Date windowStart() const { return windowEnd_ + -seconds(zoom_); }
    Date now() const { return clock_.now(); }

    std::optional<Date> replayDate() const { return replayDate_; }
    bool isReplaying() const { return replayDate_.has_value(); }
    const std::optional<TimelineMoment>& replayMoment() const { return replayMoment_; }
    // Where the replayed date lies in the shown window; not clamped.
    std::optional<double> replayFraction() const;
    // Replays a date and fetches its moment; none returns to live readings.
    void setReplayDate(std::optional<Date> date);
    void applyMoment(TimelineMoment moment, int64_t request);
    void goLive();
    // Replays the date at a fraction of the shown window; the last half
    // percent means live readings.
    void scrub(double fraction);
    // Replays a date, widening the zoom first when it lies before the window.
    void jumpTo(Date date);
    // Leaves replay and erases the recorded history.
    void eraseHistory();

signals:
    void enabledChanged();
    void retentionChanged();
    void zoomChanged();
    void replayDateChanged();
    void replayMomentChanged();
    // series, slow moments, earliest date, size, window end or damage changed.
    void summaryChanged();
    // The series of the shown window should be read again.
    void seriesReloadRequested();

private:
    SettingsStore& settings_;
    const Clock& clock_;
    std::unique_ptr<TimelineRecording> recorder_;
    TimelineRecorder* history_ = nullptr;
    bool enabled_ = true;
    TimelineRetention retention_ = TimelineRetention::week;
    TimelineZoom zoom_ = TimelineZoom::hour;
    std::vector<TimelineSample> series_;
    std::vector<SlowMoment> slowMoments_;
    std::optional<Date> earliest_;
    int64_t fileBytes_ = 0;
    Date windowEnd_;
    std::optional<Date> replayDate_;
    std::optional<TimelineMoment> replayMoment_;
    int64_t momentRequest_ = 0;
    std::optional<QString> damage_;
    std::optional<QString> notSaved_;
};

// One value a bucket of the zoom's window, taken from the last recorded
// sample that falls in it; empty buckets read 0.
std::vector<double> bucketedSeries(const TimelineModel& timeline,
                                   const std::function<double(const TimelineSample&)>& value);

}  // namespace zentrol

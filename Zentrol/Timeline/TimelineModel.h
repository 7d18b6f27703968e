#pragma once

#include <QObject>

#include <memory>
#include <optional>

#include "Zentrol/Timeline/TimelineRecording.h"
#include "core/common/Date.h"
#include "core/history/TimelineZoom.h"

namespace zentrol {

class SettingsStore;

// The recorded history's model, as far as the live monitor and the link
// router need it: whether recording is on, the recorder the monitor hands
// samples to, the shown zoom and the replayed moment. The Timeline section
// builds the rest on it (series, summaries, retention, the moment at the
// replay date). One instance for the process; GUI thread only. Setters
// notify only on a real change.
class TimelineModel : public QObject {
    Q_OBJECT
public:
    static constexpr const char* enabledKey = "zentrol.timeline.enabled";

    // Reads "zentrol.timeline.enabled" (true unless stored false). Without a
    // recorder, samples and offender snapshots are dropped.
    TimelineModel(SettingsStore& settings, std::unique_ptr<TimelineRecording> recorder, QObject* parent = nullptr);
    ~TimelineModel() override;

    bool isEnabled() const { return enabled_; }
    // Stores the setting.
    void setEnabled(bool enabled);
    TimelineRecording* recorder() const { return recorder_.get(); }

    TimelineZoom zoom() const { return zoom_; }
    void setZoom(TimelineZoom zoom);
    // Asks for the shown window's series again (after a zoom change).
    void reloadSeries();

    std::optional<Date> replayDate() const { return replayDate_; }
    bool isReplaying() const { return replayDate_.has_value(); }
    // None returns to live readings.
    void setReplayDate(std::optional<Date> date);

signals:
    void enabledChanged();
    void zoomChanged();
    void replayDateChanged();
    // The series of the shown window should be read again.
    void seriesReloadRequested();

private:
    SettingsStore& settings_;
    std::unique_ptr<TimelineRecording> recorder_;
    bool enabled_ = true;
    TimelineZoom zoom_ = TimelineZoom::hour;
    std::optional<Date> replayDate_;
};

}  // namespace zentrol

#include "Zentrol/Timeline/TimelineModel.h"

#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

TimelineModel::TimelineModel(SettingsStore& settings, std::unique_ptr<TimelineRecording> recorder, QObject* parent)
    : QObject(parent), settings_(settings), recorder_(std::move(recorder))
{
    enabled_ = settings_.exactBool(enabledKey).value_or(true);
}

TimelineModel::~TimelineModel() = default;

void TimelineModel::setEnabled(bool enabled)
{
    if (enabled == enabled_) return;
    enabled_ = enabled;
    (void)settings_.setBool(enabledKey, enabled);
    emit enabledChanged();
}

void TimelineModel::setZoom(TimelineZoom zoom)
{
    if (zoom == zoom_) return;
    zoom_ = zoom;
    emit zoomChanged();
}

void TimelineModel::reloadSeries() { emit seriesReloadRequested(); }

void TimelineModel::setReplayDate(std::optional<Date> date)
{
    if (date == replayDate_) return;
    replayDate_ = date;
    emit replayDateChanged();
}

}  // namespace zentrol

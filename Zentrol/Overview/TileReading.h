#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/common/Date.h"
#include "core/common/StatusLevel.h"
#include "core/health/TimelineInsights.h"
#include "core/history/TimelineMoment.h"
#include "core/history/TimelineSample.h"
#include "core/history/TimelineZoom.h"
#include "core/status/ChartHistory.h"

namespace zentrol {

class ProcessMonitor;
class TimelineModel;

// What the Overview reads of the recorded history: the replayed moment, the
// shown window's series and slow moments. The timeline model publishes the
// replay date and zoom; the rest comes from whoever reads the history file
// (empty until then, which the views show as "nothing recorded").
struct TimelineState {
    bool isEnabled = true;
    TimelineZoom zoom = TimelineZoom::hour;
    std::optional<Date> replayDate;
    std::optional<TimelineMoment> replayMoment;
    std::vector<TimelineSample> series;  // oldest first
    std::vector<SlowMoment> slowMoments;
    Date windowEnd;

    bool isReplaying() const { return replayDate.has_value(); }
    Date windowStart() const { return windowEnd.addingTimeInterval(-seconds(zoom)); }

    // The timeline model's recorded history: its window's series and slow
    // moments, the replayed date and moment.
    static TimelineState of(const TimelineModel& timeline, Date now);
};

// Everything one metric tile shows about one kind, live or recorded.
struct TileReading {
    TileKind kind = TileKind::cpu;
    std::string value;
    std::string unit;
    std::string detail;
    StatusLevel level = StatusLevel::normal;
    double load = 0;
    std::vector<double> history;
    std::optional<std::vector<double>> secondary;
    std::optional<double> maxValue;
    double floor = 0;
    bool available = true;

    // The live reading of one kind.
    static TileReading live(TileKind kind, const ProcessMonitor& monitor);
    // The recorded reading of one kind at a moment, charted over `samples` (oldest first).
    static TileReading recorded(TileKind kind, const TimelineMoment& moment, const std::vector<TimelineSample>& samples);
    // One per kind in kind order: the replayed moment's while it is replayed, else live.
    static std::vector<TileReading> readings(const ProcessMonitor& monitor, const TimelineState& timeline);

    friend bool operator==(const TileReading&, const TileReading&) = default;
};

// The live charts' length and points for the user's settings.
ChartLength chartLengthSetting(const ProcessMonitor& monitor);
int64_t chartCapacity(const ProcessMonitor& monitor);
// "Last 2 minutes"…, "Last 60 seconds" for two minutes at a 1-s interval.
std::string chartLengthLabel(const ProcessMonitor& monitor);

// One chart of a tile kind over the shown timeline window: one bucket per
// zoom step holding the last sample in it, zeros where nothing was recorded.
struct TimelineSeries {
    std::vector<double> values;
    std::optional<std::vector<double>> secondary;
    std::optional<double> maxValue;
};
TimelineSeries timelineSeries(TileKind kind, const TimelineState& timeline);

// "42" and "%" from a fraction; the placeholder for none.
std::string percentValue(std::optional<double> fraction);
// "1.2 GB" → {"1.2", "GB"}; a text without a space is all value.
std::pair<std::string, std::string> splitValue(const std::string& text);

}  // namespace zentrol

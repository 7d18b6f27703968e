#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/common/Date.h"
#include "core/system/HistoryPoints.h"
#include "core/system/RingBuffer.h"

namespace zentrol {

// How far back the whole-machine charts reach; the raw value is in seconds.
enum class ChartLength : int { twoMinutes = 120, fiveMinutes = 300, fifteenMinutes = 900 };

inline constexpr std::array allChartLengths{ChartLength::twoMinutes, ChartLength::fiveMinutes,
                                            ChartLength::fifteenMinutes};

std::optional<ChartLength> chartLengthFromRaw(int64_t raw);

// "2 min"
std::string title(ChartLength length);
// "Last 15 minutes"
std::string caption(ChartLength length);
constexpr double seconds(ChartLength length) { return static_cast<double>(static_cast<int>(length)); }
// The short span draws the monitor's own recent points.
constexpr bool usesChartHistory(ChartLength length) { return length != ChartLength::twoMinutes; }
// Points a chart of this span holds at the given sampling interval.
int64_t pointCount(ChartLength length, double interval);

// About one point every five seconds for fifteen minutes, for the longer spans.
class ChartHistory {
public:
    static constexpr int64_t capacity = 180;
    static constexpr double spacing = 5;

    // Whether the point was kept: false when it came too soon after the last.
    bool append(const SystemHistoryPoint& point);
    void clear() { points_ = RingBuffer<SystemHistoryPoint>(capacity); }

    // Oldest first; the newest live point is added when it is later than
    // what the history holds. `now` is the newest live point's date.
    std::vector<SystemHistoryPoint> points(ChartLength length, const std::vector<SystemHistoryPoint>& live,
                                           Date now) const;

    const RingBuffer<SystemHistoryPoint>& storedPoints() const { return points_; }

    friend bool operator==(const ChartHistory&, const ChartHistory&) = default;

private:
    // 0.85 of the spacing, so a sampling clock that runs a little early
    // still stores a point every fifth tick.
    static constexpr double minimumGap = 4.25;

    RingBuffer<SystemHistoryPoint> points_{capacity};
};

}  // namespace zentrol

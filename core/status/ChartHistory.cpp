#include "core/status/ChartHistory.h"

#include <algorithm>
#include <cmath>

#include "core/common/Numeric.h"

namespace zentrol {
namespace {

int minutes(ChartLength length) { return static_cast<int>(length) / 60; }

}  // namespace

std::optional<ChartLength> chartLengthFromRaw(int64_t raw)
{
    for (ChartLength length : allChartLengths)
        if (static_cast<int64_t>(length) == raw) return length;
    return std::nullopt;
}

std::string title(ChartLength length) { return std::to_string(minutes(length)) + " min"; }

std::string caption(ChartLength length)
{
    return "Last " + std::to_string(minutes(length)) + " minutes";
}

int64_t pointCount(ChartLength length, double interval)
{
    // fmax: a NaN interval takes the smallest spacing.
    const double spacing = length == ChartLength::twoMinutes ? std::fmax(interval, 0.5) : ChartHistory::spacing;
    return std::max<int64_t>(Numeric::saturatingInt64(Numeric::nearest(seconds(length) / spacing)), 2);
}

bool ChartHistory::append(const SystemHistoryPoint& point)
{
    const auto newest = points_.latest();
    if (newest) {
        if (point.date < newest->date) {
            clear();  // the clock went back
        } else if (point.date - newest->date < minimumGap) {
            return false;
        }
    }
    points_.append(point);
    return true;
}

std::vector<SystemHistoryPoint> ChartHistory::points(ChartLength length, const std::vector<SystemHistoryPoint>& live,
                                                     Date now) const
{
    const Date cutoff = now.addingTimeInterval(-seconds(length));
    std::vector<SystemHistoryPoint> out;
    if (length == ChartLength::twoMinutes) {
        std::copy_if(live.begin(), live.end(), std::back_inserter(out),
                     [&](const SystemHistoryPoint& p) { return p.date >= cutoff; });
        return out;
    }
    for (const SystemHistoryPoint& p : points_.elements())
        if (p.date >= cutoff) out.push_back(p);
    if (!live.empty() && (out.empty() || live.back().date > out.back().date)) out.push_back(live.back());
    return out;
}

}  // namespace zentrol

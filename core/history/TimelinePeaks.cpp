#include "core/history/TimelinePeaks.h"

#include <algorithm>
#include <cmath>

namespace zentrol {
namespace {

// Samples centred further than this outside the span are never looked at.
constexpr double scanMargin = 3600;

// The larger of two readings that are numbers of anything; none when neither is.
std::optional<double> largerFinite(float a, float b)
{
    std::optional<double> result;
    for (float v : {a, b})
        if (std::isfinite(v) && (!result || v > *result)) result = v;
    return result;
}

void raise(std::optional<TimelinePeaks::Peak>& peak, double candidate, Date date)
{
    if (!peak || candidate > peak->value) peak = TimelinePeaks::Peak{candidate, date};
}

}  // namespace

TimelinePeaks::TimelinePeaks(const std::vector<TimelineSample>& samples, Date from, Date to)
{
    if (!(to > from)) return;
    const Date last = to + scanMargin;
    for (size_t i = TimelineSample::firstIndex(samples, from + -scanMargin); i < samples.size() && !(samples[i].date > last);
         ++i) {
        const TimelineSample& s = samples[i];
        const double half = s.span > 0 ? static_cast<double>(s.span) / 2 : 0.0;
        double w = std::min(to.timeIntervalSince1970(), s.date.timeIntervalSince1970() + half) -
                   std::max(from.timeIntervalSince1970(), s.date.timeIntervalSince1970() - half);
        if (!(w >= 0)) w = 0;
        if (!(w > 0) && !(s.date >= from && s.date <= to)) continue;

        recordedSeconds += w;
        if (const auto c = largerFinite(s.cpu, s.cpuPeak); c && (cpu || *c > -1)) raise(cpu, *c, s.date);
        if (s.pressure >= 2) raise(pressure, s.pressure, s.date);
        if (s.thermal != 0) raise(thermal, s.thermal, s.date);
        if (s.batteryWatts && std::isfinite(*s.batteryWatts) && (batteryDrain || *s.batteryWatts > 0))
            raise(batteryDrain, *s.batteryWatts, s.date);
        if (s.thermal >= 2) throttledSeconds += w;
        if (s.pressure >= 2) pressureSeconds += w;
    }
}

}  // namespace zentrol

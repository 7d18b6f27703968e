#include "core/status/MinuteSeries.h"

#include <cmath>

#include "core/common/Numeric.h"

namespace zentrol {

void MinuteSeries::closeMinute()
{
    if (count > 0) {
        points.push_back(sum / static_cast<double>(count));
        if (points.size() > static_cast<size_t>(capacity))
            points.erase(points.begin(), points.end() - capacity);
    }
    sum = 0;
    count = 0;
}

void MinuteSeries::add(double value, Date date)
{
    if (!std::isfinite(value)) return;
    const int64_t m = Numeric::saturatingInt64(date.timeIntervalSince1970() / 60);
    if (minute && m != *minute) {
        const int64_t closed = *minute;
        closeMinute();
        // The true gap, even between minutes at the far ends of the range.
        if (m > closed && static_cast<uint64_t>(m) - static_cast<uint64_t>(closed) > 10) points.clear();
    }
    minute = m;
    sum += value;
    count += 1;
}

std::vector<double> MinuteSeries::values() const
{
    std::vector<double> out = points;
    if (count > 0) out.push_back(sum / static_cast<double>(count));
    if (out.size() > static_cast<size_t>(capacity)) out.erase(out.begin(), out.end() - capacity);
    return out;
}

}  // namespace zentrol

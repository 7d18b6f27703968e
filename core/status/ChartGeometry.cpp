#include "core/status/ChartGeometry.h"

#include <algorithm>
#include <cmath>

namespace zentrol {
namespace {

constexpr double tiny = 1e-12;

}  // namespace

double ChartGeometry::niceCeiling(double largest, double floor)
{
    double c;
    if (std::isfinite(largest)) c = std::fmax(std::fmax(largest, floor), tiny);  // fmax skips a NaN floor
    else c = (std::isnan(floor) || floor < tiny) ? tiny : floor;
    const double d = std::pow(10.0, std::floor(std::log10(c)));
    for (double step : {1.0, 2.0, 5.0, 10.0})
        if (step * d >= c) return step * d;
    return 10 * d;
}

std::vector<ChartPoint> ChartGeometry::points(const std::vector<double>& values, std::optional<int64_t> capacity,
                                              double width, double height, double scaleMax, double inset)
{
    std::vector<ChartPoint> out;
    if (values.empty() || !(width > 0) || !(height > 0)) return out;
    const auto count = static_cast<int64_t>(values.size());
    const int64_t slots = std::max<int64_t>(capacity ? std::max(count, *capacity) : count, 2);
    const double step = width / static_cast<double>(slots - 1);
    const double offset = static_cast<double>(slots - count) * step;
    const double scale = std::fmax(scaleMax, tiny);
    const double drawable = std::fmax(height - 2 * inset, 0.0);
    out.reserve(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        const double fraction = std::isfinite(v) ? std::clamp(v / scale, 0.0, 1.0) : 0.0;
        out.push_back({static_cast<double>(i) * step + offset, (1 - fraction) * drawable + inset});
    }
    return out;
}

std::vector<ChartCurve> ChartGeometry::smoothCurve(const std::vector<ChartPoint>& p, double tension)
{
    std::vector<ChartCurve> out;
    if (p.size() < 2) return out;
    const double k = tension / 3;
    const size_t n = p.size();
    out.reserve(n - 1);
    for (size_t i = 0; i + 1 < n; ++i) {
        const ChartPoint& from = p[i];
        const ChartPoint& to = p[i + 1];
        const ChartPoint& prev = i == 0 ? p[0] : p[i - 1];
        const ChartPoint& next = i + 2 < n ? p[i + 2] : p[n - 1];
        ChartPoint c1{from.x + (to.x - prev.x) * k, from.y + (to.y - prev.y) * k};
        ChartPoint c2{to.x - (next.x - from.x) * k, to.y - (next.y - from.y) * k};
        const double low = std::min(from.y, to.y);
        const double high = std::max(from.y, to.y);
        c1.y = std::clamp(c1.y, low, high);
        c2.y = std::clamp(c2.y, low, high);
        out.push_back({to, c1, c2});
    }
    return out;
}

}  // namespace zentrol

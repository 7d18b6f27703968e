#include "core/alerts/CPUWindow.h"

#include <algorithm>
#include <numeric>

namespace zentrol {
namespace {

double mean(const std::vector<CPUPoint>& points)
{
    const double sum = std::accumulate(points.begin(), points.end(), 0.0, [](double s, const CPUPoint& p) { return s + p.percent; });
    return sum / static_cast<double>(points.size());
}

}  // namespace

std::vector<CPUPoint> CPUWindow::points(const std::vector<CPUPoint>& history, Date now, double window)
{
    std::vector<CPUPoint> kept;
    std::copy_if(history.begin(), history.end(), std::back_inserter(kept),
                 [&](const CPUPoint& p) { return now - p.date <= window && p.date <= now; });
    return kept;
}

std::optional<double> CPUWindow::average(const std::vector<CPUPoint>& history, Date now, double window)
{
    const auto inWindow = points(history, now, window);
    if (inWindow.empty()) return std::nullopt;
    return mean(inWindow);
}

std::optional<double> CPUWindow::sustainedAverage(const std::vector<CPUPoint>& history, Date now, double threshold,
                                                  double duration)
{
    const auto inWindow = points(history, now, duration);
    if (inWindow.size() < 3) return std::nullopt;
    if (!(now - inWindow.front().date >= 0.9 * duration)) return std::nullopt;
    const auto high = std::count_if(inWindow.begin(), inWindow.end(), [&](const CPUPoint& p) { return p.percent >= threshold; });
    if (!(static_cast<double>(high) >= 0.9 * static_cast<double>(inWindow.size()))) return std::nullopt;
    const double m = mean(inWindow);
    if (!(m >= threshold)) return std::nullopt;
    return m;
}

}  // namespace zentrol

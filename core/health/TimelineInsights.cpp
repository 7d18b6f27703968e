#include "core/health/TimelineInsights.h"

#include <algorithm>
#include <cmath>

#include "core/common/Numeric.h"

namespace zentrol {
namespace {

constexpr double heavyDiskRate = 209'715'200;  // 200 MiB/s

double diskTotal(const TimelineSample& s) { return static_cast<double>(s.diskRead) + static_cast<double>(s.diskWrite); }

// The stored byte is the kernel's level (1 = normal): only a warning or a
// critical level is strain.
double pressureWeight(MemoryPressure pressure)
{
    switch (pressure) {
    case MemoryPressure::normal: return 0;
    case MemoryPressure::warning: return 0.5;
    case MemoryPressure::critical: return 1.0;
    }
    return 0;
}

}  // namespace

double TimelineInsights::score(const TimelineSample& s)
{
    const float cpuPart = std::max(s.cpu, s.cpuPeak * 0.8f);
    double total = cpuPart;
    total += pressureWeight(s.memoryPressure());
    // A byte outside 0…3 (a damaged file) reads as nominal rather than as strain.
    total += static_cast<int>(s.thermalLevel()) * 0.15;
    total += std::min(diskTotal(s) / 1'048'576'000.0, 0.2);
    return total;
}

std::vector<SlowMoment> TimelineInsights::slowMoments(const std::vector<TimelineSample>& samples, int64_t limit,
                                                      double minimumSpacing, double minimumScore)
{
    std::vector<SlowMoment> candidates;
    for (const TimelineSample& s : samples) {
        const double value = score(s);
        if (value >= minimumScore) candidates.push_back({s.date, value, s});
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const SlowMoment& a, const SlowMoment& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.date > b.date;
    });
    std::vector<SlowMoment> taken;
    for (SlowMoment& candidate : candidates) {
        if (static_cast<int64_t>(taken.size()) >= limit) break;
        const bool spaced = std::all_of(taken.begin(), taken.end(), [&](const SlowMoment& t) {
            return std::fabs(candidate.date - t.date) >= minimumSpacing;
        });
        if (spaced) taken.push_back(std::move(candidate));
    }
    return taken;
}

std::vector<std::string> SlowMoment::reasons() const
{
    std::vector<std::string> out;
    if (sample.cpuPeak >= 0.6f)
        out.push_back("CPU " + std::to_string(Numeric::saturatingInt64(Numeric::nearest(sample.cpuPeak * 100.0))) + "%");
    if (const MemoryPressure pressure = sample.memoryPressure(); pressure != MemoryPressure::normal)
        out.push_back("Memory pressure " + std::string(title(pressure)));
    if (const ThermalLevel thermal = sample.thermalLevel(); thermal != ThermalLevel::nominal)
        out.push_back("Thermal " + std::string(title(thermal)));
    if (diskTotal(sample) >= heavyDiskRate) out.push_back("Heavy disk I/O");
    if (out.empty()) out.push_back("Busy");
    return out;
}

}  // namespace zentrol

#include "core/history/TimelineOffender.h"

#include <algorithm>

#include "core/history/AppNameKey.h"
#include "core/history/TimelineCodec.h"

namespace zentrol {

TimelineOffender::TimelineOffender(std::string_view name, float cpuPercent, uint64_t memoryBytes, float diskReadRate,
                                   float diskWriteRate, float networkInRate, float networkOutRate)
    : name(TimelineCodec::clippedName(name)), cpuPercent(cpuPercent), memoryBytes(memoryBytes),
      diskReadRate(diskReadRate), diskWriteRate(diskWriteRate), networkInRate(networkInRate),
      networkOutRate(networkOutRate)
{
}

double TimelineOffender::value(TimelineMetric metric) const
{
    switch (metric) {
    case TimelineMetric::cpu: return cpuPercent;
    case TimelineMetric::memory: return static_cast<double>(memoryBytes);
    case TimelineMetric::disk: return diskReadRate + diskWriteRate;  // added in single precision
    }
    return 0;
}

std::vector<TimelineOffender> rankOffenders(std::vector<TimelineOffender> offenders, size_t limit,
                                            const std::function<double(const TimelineOffender&)>& key)
{
    struct Ranked {
        double value;
        std::string nameKey;
        size_t index;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(offenders.size());
    for (size_t i = 0; i < offenders.size(); ++i) {
        const double v = key(offenders[i]);
        if (v > 0) ranked.push_back({v, AppNameKey::of(offenders[i].name), i});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.value != b.value) return a.value > b.value;
        return a.nameKey < b.nameKey;
    });
    if (ranked.size() > limit) ranked.resize(limit);
    std::vector<TimelineOffender> out;
    out.reserve(ranked.size());
    for (const Ranked& r : ranked) out.push_back(std::move(offenders[r.index]));
    return out;
}

std::vector<TimelineOffender> TimelineOffenderSnapshot::top(TimelineMetric metric, size_t limit) const
{
    return rankOffenders(offenders, limit, [metric](const TimelineOffender& o) { return o.value(metric); });
}

std::vector<TimelineOffender> TimelineOffenderSnapshot::topNetwork(size_t limit) const
{
    return rankOffenders(offenders, limit, [](const TimelineOffender& o) { return o.networkValue(); });
}

}  // namespace zentrol

#include "core/history/RangeApp.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/common/Numeric.h"
#include "core/history/AppNameKey.h"

namespace zentrol {
namespace {

// Seconds of the snapshot's interval that lie within [from, to].
double coveredSeconds(const TimelineOffenderSnapshot& s, Date from, Date to)
{
    const double half = std::isnan(s.span) || s.span < 0 ? 0.0 : static_cast<double>(s.span) / 2;
    const double start = std::max(from.timeIntervalSince1970(), s.date.timeIntervalSince1970() - half);
    const double end = std::min(to.timeIntervalSince1970(), s.date.timeIntervalSince1970() + half);
    return end - start;
}

}  // namespace

double RangeApp::rankingValue(RangeAppMetric metric) const
{
    switch (metric) {
    case RangeAppMetric::cpu: return cpuSeconds;
    case RangeAppMetric::memory: return static_cast<double>(averageMemory);
    case RangeAppMetric::disk: return diskBytes;
    }
    return 0;
}

std::vector<RangeApp> RangeApp::totals(const std::vector<TimelineOffenderSnapshot>& snapshots, Date from, Date to,
                                       RangeAppMetric metric, size_t limit)
{
    if (!(to > from)) return {};
    struct Acc {
        std::string name;
        double cpu = 0, mem = 0;
        uint64_t peak = 0;
        double disk = 0, seconds = 0;
    };
    std::unordered_map<std::string, Acc> accs;
    for (const TimelineOffenderSnapshot& s : snapshots) {
        const double w = coveredSeconds(s, from, to);
        if (!(w > 0)) continue;
        for (const TimelineOffender& o : s.offenders) {
            auto [it, inserted] = accs.try_emplace(AppNameKey::of(o.name));
            Acc& a = it->second;
            if (inserted) a.name = o.name;
            a.cpu += TimelineOffender::usableRate(o.cpuPercent) / 100.0 * w;
            a.mem += static_cast<double>(o.memoryBytes) * w;
            a.peak = std::max(a.peak, o.memoryBytes);
            const float disk = TimelineOffender::usableRate(o.diskReadRate) + TimelineOffender::usableRate(o.diskWriteRate);
            a.disk += static_cast<double>(disk) * w;
            a.seconds += w;
        }
    }

    struct Ranked {
        RangeApp app;
        double value;
        std::string key;
    };
    std::vector<Ranked> ranked;
    for (auto& [key, a] : accs) {
        RangeApp app{std::move(a.name), a.cpu, a.seconds > 0 ? Numeric::saturatingUInt64(a.mem / a.seconds) : 0,
                     a.peak, a.disk, a.seconds};
        const double value = app.rankingValue(metric);
        if (value > 0) ranked.push_back({std::move(app), value, key});
    }
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.value != b.value) return a.value > b.value;
        return a.key < b.key;
    });
    if (ranked.size() > limit) ranked.resize(limit);
    std::vector<RangeApp> out;
    out.reserve(ranked.size());
    for (Ranked& r : ranked) out.push_back(std::move(r.app));
    return out;
}

std::vector<double> RangeApp::series(std::string_view name, Date from, Date to,
                                     const std::vector<TimelineOffenderSnapshot>& snapshots, int buckets,
                                     int processors)
{
    if (buckets <= 0 || !(to > from)) return {};
    const double width = (to - from) / buckets;
    std::vector<double> weighted(static_cast<size_t>(buckets), 0.0);
    std::vector<double> covered(static_cast<size_t>(buckets), 0.0);
    const std::string key = AppNameKey::of(name);
    for (const TimelineOffenderSnapshot& s : snapshots) {
        const double w = coveredSeconds(s, from, to);
        if (!(w > 0)) continue;
        const auto index = static_cast<size_t>(
            std::clamp<int64_t>(Numeric::saturatingInt64((s.date - from) / width), 0, buckets - 1));
        double cpu = 0;
        for (const TimelineOffender& o : s.offenders) {
            if (AppNameKey::of(o.name) == key) {
                cpu = TimelineOffender::usableRate(o.cpuPercent);
                break;
            }
        }
        weighted[index] += cpu * w;
        covered[index] += w;
    }
    const double capacity = 100.0 * std::max(processors, 1);
    std::vector<double> out(static_cast<size_t>(buckets), 0.0);
    for (size_t i = 0; i < out.size(); ++i)
        if (covered[i] > 0) out[i] = weighted[i] / covered[i] / capacity;
    return out;
}

}  // namespace zentrol

#include "core/widget/ZentrolWidgetSnapshot.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/common/Numeric.h"

namespace zentrol {

ZentrolWidgetSnapshot::ZentrolWidgetSnapshot(Date generated, std::string healthSentence, int64_t healthLevel,
                                             std::vector<Metric> metrics, std::vector<App> topApps,
                                             std::vector<double> cpuHistory)
    : generated(generated), healthSentence(std::move(healthSentence)), healthLevel(healthLevel),
      metrics(std::move(metrics)), topApps(std::move(topApps)), cpuHistory(std::move(cpuHistory))
{
    if (this->topApps.size() > maxTopApps) this->topApps.resize(maxTopApps);
    if (this->cpuHistory.size() > maxHistory)
        this->cpuHistory.erase(this->cpuHistory.begin(),
                               this->cpuHistory.end() - static_cast<std::ptrdiff_t>(maxHistory));
}

const ZentrolWidgetSnapshot::Metric* ZentrolWidgetSnapshot::metric(std::string_view tag) const
{
    for (const Metric& m : metrics)
        if (m.tag == tag) return &m;
    return nullptr;
}

std::string ZentrolWidgetSnapshot::displayKey() const
{
    static constexpr char separator = '\x1F';
    std::string key = healthSentence;
    key += separator;
    key += std::to_string(healthLevel);
    for (const Metric& m : metrics) {
        key += separator;
        key += m.tag + "=" + m.value + "|" + m.detail + "|" + std::to_string(m.level);
    }
    for (const App& app : topApps) {
        key += separator;
        key += app.name + "=" + std::to_string(Numeric::saturatingInt64(Numeric::nearest(app.cpuPercent)));
    }
    return key;
}

ZentrolWidgetSnapshot ZentrolWidgetSnapshot::preview(Date now)
{
    std::vector<double> history;
    history.reserve(maxHistory);
    for (int i = 0; i < static_cast<int>(maxHistory); ++i) {
        double v = 0.18 + 0.1 * std::sin(i / 6.0);
        if (i >= 45) v += 0.03 * (i - 44);
        history.push_back(std::clamp(v, 0.04, 0.95));
    }
    return ZentrolWidgetSnapshot(now, "Running warm: Xcode has used 6 cores for 12 min.", 1,
                                 {{"CPU", "64%", "8 P · 4 E", 1, 0.64},
                                  {"MEM", "18.3 GB", "of 32 GB", 0, 0.57},
                                  {"DISK", "412 GB", "free", 0, 0.59},
                                  {"NET", "1.2 MB/s", "in", 0, std::nullopt}},
                                 {{"Xcode", 612}, {"Safari", 38}, {"Slack", 12}, {"Music", 6}, {"Finder", 2}},
                                 std::move(history));
}

}  // namespace zentrol

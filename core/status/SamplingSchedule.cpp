#include "core/status/SamplingSchedule.h"

#include <algorithm>
#include <cmath>

namespace zentrol {

HostReadings HostReadings::needed(const std::set<MenuBarMetric>& menuBarMetrics, bool dashboard, bool recording, bool alerts,
                                  bool widgets)
{
    if (dashboard || recording || alerts || widgets) return all();
    HostReadings readings = none();
    for (MenuBarMetric metric : menuBarMetrics) {
        switch (metric) {
        case MenuBarMetric::network: readings.insert(network()); break;
        case MenuBarMetric::disk: readings.insert(disk()); break;
        case MenuBarMetric::gpu: readings.insert(gpu()); break;
        case MenuBarMetric::battery: readings.insert(power()); break;
        case MenuBarMetric::cpu:
        case MenuBarMetric::memory: break;
        }
    }
    return readings;
}

double SamplingSchedule::processPeriod(const AlertRuleSet& rules)
{
    std::optional<double> shortest;
    auto consider = [&](double seconds) {
        if (!std::isfinite(seconds)) return;
        shortest = shortest ? std::min(*shortest, seconds) : seconds;
    };
    for (const auto& rule : rules.rules)
        if (rule.isEnabled && (rule.kind == AlertKind::cpu || rule.kind == AlertKind::diskWrite)) consider(rule.durationSeconds);
    for (const auto& rule : rules.appRules)
        if (rule.isEnabled) consider(rule.durationSeconds);
    if (!shortest) return maximumProcessPeriod;
    return std::clamp(*shortest, minimumProcessPeriod, maximumProcessPeriod);
}

bool SamplingSchedule::isProcessSampleDue(const std::optional<Date>& lastFullSample, Date now, double period)
{
    if (!lastFullSample) return true;
    const double elapsed = now.timeIntervalSince(*lastFullSample);
    // A clock set back makes the elapsed time negative; waiting for the
    // clock to catch up would stop background sampling and its alerts.
    if (elapsed < 0) return true;
    return elapsed >= period - 0.5;
}

double SamplingSchedule::sleepTolerance(double period, bool foreground)
{
    if (!(period > 0) || !std::isfinite(period)) return 0;
    return period * (foreground ? 0.1 : 0.2);
}

}  // namespace zentrol

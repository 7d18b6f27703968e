#include "core/alerts/AppLimitEngine.h"

#include <set>
#include <unordered_map>

#include "core/common/Numeric.h"
#include "core/common/UnicodeText.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {
namespace {

std::string detail(const AppAlertRule& rule, double value)
{
    const std::string limit = AppAlertRule::valueText(rule.metric, rule.threshold);
    if (rule.metric == AppAlertRule::Metric::memory)
        return "Using " + ZentrolFormat::bytes(Numeric::saturatingUInt64(value)) + " of memory (limit " + limit + ")";
    return "Using " + ZentrolFormat::cpuPercent(value) + "% CPU (limit " + limit + ")";
}

}  // namespace

std::vector<AlertFiring> AppLimitEngine::step(const std::vector<AppUsage>& usages, const AlertRuleSet& rules, Date now)
{
    std::unordered_map<std::string, const AppUsage*> byApp;
    for (const AppUsage& usage : usages) byApp[UnicodeText::lowercased(usage.app)] = &usage;

    std::set<std::string> seen;
    std::vector<AlertFiring> firings;
    for (const AppAlertRule& stored : rules.appRules) {
        if (!stored.isEnabled) continue;
        const AppAlertRule rule = stored.clamped();
        const auto found = byApp.find(UnicodeText::lowercased(rule.app));
        if (found == byApp.end()) continue;
        const AppUsage& usage = *found->second;
        const std::optional<double> value = rule.metric == AppAlertRule::Metric::cpu
                                                 ? usage.cpuPercent
                                                 : (usage.memoryBytes ? std::optional(static_cast<double>(*usage.memoryBytes))
                                                                      : std::nullopt);
        if (!value || !(*value > rule.threshold)) continue;
        const std::string id = rule.id();
        seen.insert(id);
        const Date start = AlertStreaks<std::string>::streakStart(lastDate, std::nullopt, now);
        const auto breach = alerts.breach(id, start, now, rule.durationSeconds, rules.cooldownSeconds);
        if (!breach.fires || rules.isIgnored(usage.app) || rules.isSnoozed(usage.app, AlertKind::appLimit, now)) continue;
        firings.push_back({AlertKind::appLimit, usage.pid, usage.app, usage.app, *value, breach.sustainedSeconds,
                           detail(rule, *value)});
    }
    std::erase_if(alerts.streaks, [&](const auto& entry) {
        if (seen.contains(entry.first)) return false;
        alerts.alerted.erase(entry.first);
        return true;
    });
    lastDate = now;
    return firings;
}

}  // namespace zentrol

#include "core/alerts/AlertRuleStorage.h"

#include "core/alerts/CPUAlertEvaluator.h"

namespace zentrol {

AlertRuleSet AlertRuleStorage::load() const
{
    if (auto stored = AlertRuleSet::load(data)) return std::move(*stored);
    const CPUAlertRule first = CPUAlertRule::make(enabled.value_or(false), thresholdPercent.value_or(80),
                                                  durationSeconds.value_or(30), 300);
    return AlertRuleSet::migrated(first.isEnabled, first.thresholdPercent, first.durationSeconds);
}

std::optional<AlertRuleStorage> AlertRuleStorage::storing(const AlertRuleSet& rules) const
{
    auto json = rules.jsonData();
    if (!json) return std::nullopt;
    AlertRuleStorage next = *this;
    if (data && !unreadableData && !AlertRuleSet::load(data)) next.unreadableData = data;
    next.data = std::move(*json);
    const AlertRuleConfig cpu = rules.rule(AlertKind::cpu);
    next.enabled = cpu.isEnabled;
    next.thresholdPercent = cpu.threshold;
    next.durationSeconds = cpu.durationSeconds;
    return next;
}

}  // namespace zentrol

#include "core/alerts/AlertRuleStorage.h"

#include "core/alerts/CPUAlertEvaluator.h"
#include "core/common/StoredDamage.h"

namespace zentrol {

AlertRuleSet AlertRuleStorage::load() const
{
    if (auto stored = AlertRuleSet::load(data)) return std::move(*stored);
    const CPUAlertRule first = CPUAlertRule::make(enabled.value_or(false), thresholdPercent.value_or(80),
                                                  durationSeconds.value_or(30), 300);
    return AlertRuleSet::migrated(first.isEnabled, first.thresholdPercent, first.durationSeconds);
}

bool AlertRuleStorage::isUnreadable() const { return data && !AlertRuleSet::load(data); }

std::string AlertRuleStorage::usedInstead() const
{
    return enabled || thresholdPercent || durationSeconds ? "using its earlier CPU alert setting in their place"
                                                          : "using the default alert rules";
}

std::optional<std::string> AlertRuleStorage::damageSentence(const std::string& key) const
{
    if (!isUnreadable()) return std::nullopt;
    return StoredDamage::left("alert rules", key, usedInstead(), true);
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

#include "core/alerts/SystemAlertEngine.h"

namespace zentrol {

std::optional<double> SystemAlertInput::breach(AlertKind kind, double threshold) const
{
    switch (kind) {
    case AlertKind::thermal: {
        const double level = static_cast<double>(static_cast<int>(thermal));
        return level >= threshold ? std::optional(level) : std::nullopt;
    }
    case AlertKind::memoryPressure: {
        const double number = static_cast<double>(static_cast<int>(pressure));
        return number >= threshold ? std::optional(number) : std::nullopt;
    }
    case AlertKind::networkBurst: return networkRate && *networkRate > threshold ? networkRate : std::nullopt;
    case AlertKind::lowDisk:
        if (!startupFreeBytes) return std::nullopt;
        if (const double free = static_cast<double>(*startupFreeBytes); free < threshold) return free;
        return std::nullopt;
    case AlertKind::temperature: return hottestCPU && *hottestCPU > threshold ? hottestCPU : std::nullopt;
    default: return std::nullopt;
    }
}

std::vector<AlertFiring> SystemAlertEngine::step(const SystemAlertInput& input, const AlertRuleSet& rules, Date now)
{
    std::vector<AlertFiring> firings;
    const std::string app(appName);
    for (AlertKind kind : systemAlertKinds) {
        const AlertRuleConfig rule = rules.rule(kind).clamped();
        const auto value = rule.isEnabled ? input.breach(kind, rule.threshold) : std::nullopt;
        if (!value) {
            alerts.end(kind);
            continue;
        }
        const Date start = AlertStreaks<AlertKind>::streakStart(lastDate, std::nullopt, now);
        const auto breach = alerts.breach(kind, start, now, rule.durationSeconds, rules.cooldownSeconds);
        if (!breach.fires || rules.isIgnored(app) || rules.isSnoozed(app, kind, now)) continue;
        std::optional<std::string> detail;
        if ((kind == AlertKind::thermal || kind == AlertKind::temperature) && input.topCPUApp)
            detail = *input.topCPUApp + " is the busiest app.";
        if (kind == AlertKind::memoryPressure && input.topMemoryApp) detail = *input.topMemoryApp + " uses the most memory.";
        firings.push_back({kind, 0, kind == AlertKind::lowDisk ? input.startupName : app, app, *value,
                           breach.sustainedSeconds, detail});
    }
    lastDate = now;
    return firings;
}

}  // namespace zentrol

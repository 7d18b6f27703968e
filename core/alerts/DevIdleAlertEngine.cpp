#include "core/alerts/DevIdleAlertEngine.h"

namespace zentrol {
namespace {

std::optional<std::string> portsDetail(const std::vector<uint16_t>& ports)
{
    if (ports.empty()) return std::nullopt;
    std::string text = ports.size() > 1 ? "Stopping it frees ports " : "Stopping it frees port ";
    for (size_t i = 0; i < ports.size(); ++i) text += (i ? ", " : "") + std::to_string(ports[i]);
    return text + ".";
}

}  // namespace

std::vector<AlertFiring> DevIdleAlertEngine::step(const std::vector<DevIdleAlertInput>& inputs, const AlertRuleSet& rules,
                                                  Date now)
{
    const AlertRuleConfig rule = rules.rule(AlertKind::devIdle).clamped();
    if (!rule.isEnabled) {
        alerted.clear();
        return {};
    }
    const double thresholdSeconds = rule.threshold * 3600;
    PidMap<std::optional<Date>> reported;
    std::vector<AlertFiring> firings;
    for (const DevIdleAlertInput& input : inputs) {
        if (!input.idleSeconds || *input.idleSeconds < thresholdSeconds) continue;
        const auto old = alerted.find(input.pid);
        if (old != alerted.end() && isSameProcess(old->second, input.startTime)) {
            reported.insert(*old);
            continue;
        }
        reported[input.pid] = input.startTime;
        if (rules.isIgnored(input.name) || rules.isSnoozed(input.name, AlertKind::devIdle, now)) continue;
        firings.push_back({AlertKind::devIdle, input.pid, input.name, input.name, *input.idleSeconds, *input.idleSeconds,
                           portsDetail(input.ports)});
    }
    alerted = std::move(reported);
    return firings;
}

}  // namespace zentrol

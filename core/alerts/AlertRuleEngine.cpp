#include "core/alerts/AlertRuleEngine.h"

#include <algorithm>

namespace zentrol {

AlertInput AlertInput::fromRow(const ProcessRow& row, std::optional<std::string> appName)
{
    return {row.sample.pid,  row.sample.name,  std::move(appName), row.sample.startTime,
            row.cpuPercent, row.memoryBytes(), row.diskWriteRate()};
}

namespace {

// Adds the level `m` seen at `now`, keeping the levels increasing (a lower
// reading replaces every higher one) and within the duration.
void updateWindow(std::vector<AlertRuleEngine::MemoryLow>& window, uint64_t m, Date now, Date cutoff)
{
    while (!window.empty() && window.back().bytes > m) window.pop_back();
    if (!window.empty() && window.back().bytes == m)
        window.back().last = now;
    else
        window.push_back({now, now, m});
    std::erase_if(window, [&](const AlertRuleEngine::MemoryLow& low) { return low.last < cutoff; });
}

}  // namespace

std::vector<AlertFiring> AlertRuleEngine::evaluate(const std::vector<AlertInput>& inputs, const AlertRuleSet& rules, Date now)
{
    if (!rules.hasEnabledRules()) {
        tracks.clear();
        lastTickDate = now;
        return {};
    }
    const AlertRuleConfig cpuRule = rules.rule(AlertKind::cpu).clamped();
    const AlertRuleConfig diskRule = rules.rule(AlertKind::diskWrite).clamped();
    const AlertRuleConfig memoryRule = rules.rule(AlertKind::memoryGrowth).clamped();

    PidMap<Track> next;
    next.reserve(inputs.size());
    std::vector<AlertFiring> firings;
    for (const AlertInput& input : inputs) {
        const auto old = tracks.find(input.pid);
        Track track = old != tracks.end() && isSameProcess(old->second.startTime, input.startTime)
                          ? old->second
                          : Track{input.startTime, now, {}, {}};
        if (!track.startTime) track.startTime = input.startTime;

        // Asked only for a firing: most steps fire nothing.
        const std::string& app = input.app();
        const auto shown = [&](AlertKind kind) {
            return !rules.isIgnored(app) && !rules.isIgnored(input.name) && !rules.isSnoozed(app, kind, now) &&
                   !rules.isSnoozed(input.name, kind, now);
        };
        const auto streak = [&](const AlertRuleConfig& rule, const std::optional<double>& reading) {
            if (!rule.isEnabled || !reading || !(*reading > rule.threshold)) {
                track.alerts.end(rule.kind);
                return;
            }
            const Date start = AlertStreaks<AlertKind>::streakStart(lastTickDate, input.startTime, now);
            const auto breach = track.alerts.breach(rule.kind, start, now, rule.durationSeconds, rules.cooldownSeconds);
            if (breach.fires && shown(rule.kind))
                firings.push_back({rule.kind, input.pid, input.name, app, *reading, breach.sustainedSeconds, std::nullopt});
        };
        streak(cpuRule, input.cpuPercent);
        streak(diskRule, input.diskWriteRate);

        auto& alerts = track.alerts;
        if (!memoryRule.isEnabled || !input.memoryBytes) {
            track.memory.clear();
            alerts.alerted.erase(AlertKind::memoryGrowth);
        } else {
            const uint64_t m = *input.memoryBytes;
            const double d = memoryRule.durationSeconds;
            const Date cutoff = now.addingTimeInterval(-d);
            updateWindow(track.memory, m, now, cutoff);
            if (track.memory.empty() || track.memory.front().bytes >= m) {
                alerts.alerted.erase(AlertKind::memoryGrowth);
            } else {
                const uint64_t growth = m - track.memory.front().bytes;
                const Date baseline = std::max(track.memory.front().since, cutoff);
                if (static_cast<double>(growth) >= memoryRule.threshold && (now - track.firstSeen) + 0.000001 >= d) {
                    const AlertKind kind = AlertKind::memoryGrowth;
                    if (!alerts.alerted.contains(kind) && !alerts.isCoolingDown(kind, now, rules.cooldownSeconds)) {
                        alerts.markFired(kind, now);
                        if (shown(kind))
                            firings.push_back({kind, input.pid, input.name, app, static_cast<double>(growth), now - baseline,
                                               std::nullopt});
                    }
                } else {
                    alerts.alerted.erase(AlertKind::memoryGrowth);
                }
            }
        }
        next[input.pid] = std::move(track);
    }
    tracks = std::move(next);
    lastTickDate = now;
    return firings;
}

}  // namespace zentrol

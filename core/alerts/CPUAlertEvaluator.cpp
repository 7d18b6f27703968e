#include "core/alerts/CPUAlertEvaluator.h"

#include <algorithm>
#include <cmath>

#include "core/system/ZentrolFormat.h"

namespace zentrol {

CPUAlertRule CPUAlertRule::make(bool isEnabled, double thresholdPercent, double durationSeconds, double cooldownSeconds)
{
    CPUAlertRule rule;
    rule.isEnabled = isEnabled;
    rule.thresholdPercent = std::isfinite(thresholdPercent)
                                ? std::clamp(thresholdPercent, thresholdRange.first, thresholdRange.second)
                                : 80;
    rule.durationSeconds = std::isfinite(durationSeconds)
                               ? std::clamp(durationSeconds, durationRange.first, durationRange.second)
                               : 30;
    rule.cooldownSeconds = std::isfinite(cooldownSeconds) ? std::max(cooldownSeconds, 0.0) : 300;
    return rule;
}

std::string CPUAlertEvent::message() const
{
    return name + " (PID " + std::to_string(pid) + ") has used " + ZentrolFormat::cpuPercent(cpuPercent) + " % CPU for " +
           ZentrolFormat::duration(sustainedSeconds) + ".";
}

std::vector<CPUAlertEvent> CPUAlertEvaluator::evaluate(const std::vector<ProcessRow>& rows, const CPUAlertRule& given,
                                                       Date now)
{
    if (!given.isEnabled) {
        tracks.clear();
        lastTickDate = now;
        return {};
    }
    const CPUAlertRule rule =
        CPUAlertRule::make(true, given.thresholdPercent, given.durationSeconds, given.cooldownSeconds);
    PidMap<Track> next;
    next.reserve(std::min(rows.size(), tracks.size() + 16));
    std::vector<CPUAlertEvent> events;
    for (const ProcessRow& row : rows) {
        const int32_t pid = row.sample.pid;
        const std::optional<Date>& start = row.sample.startTime;
        const auto old = tracks.find(pid);
        Track track = old != tracks.end() ? old->second : Track{start};
        if (!isSameProcess(track.startTime, start)) track = Track{start};
        if (!track.startTime) track.startTime = start;

        if (row.cpuPercent && *row.cpuPercent > rule.thresholdPercent) {
            if (!track.streakStart) {
                Date streak = lastTickDate.value_or(now);
                if (start && *start > streak) streak = *start;
                if (streak > now) streak = now;
                track.streakStart = streak;
            }
            const double sustained = now - *track.streakStart;
            const bool cooled = !track.lastAlert || now - *track.lastAlert >= rule.cooldownSeconds;
            if (!track.alertedThisStreak && cooled && sustained + 0.000001 >= rule.durationSeconds) {
                events.push_back({pid, row.sample.name, *row.cpuPercent, sustained});
                track.alertedThisStreak = true;
                track.lastAlert = now;
            }
            next[pid] = track;
        } else {
            track.streakStart.reset();
            track.alertedThisStreak = false;
            if (track.lastAlert) next[pid] = track;
        }
    }
    tracks = std::move(next);
    lastTickDate = now;
    return events;
}

}  // namespace zentrol

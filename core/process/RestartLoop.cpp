#include "core/process/RestartLoop.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/process/ProcessLifecycleTracker.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {
namespace {

using Tracker = ProcessLifecycleTracker;

struct Instance {
    Date start;
    std::optional<Date> lastSeen;  // absent while running
    std::optional<Date> endedAt;
    std::optional<double> ranFor;
};

struct Group {
    std::string name;
    std::vector<Instance> instances;
    int64_t runningCount = 0;
};

double nonNegative(double seconds) { return std::isnan(seconds) || seconds < 0 ? 0.0 : seconds; }

std::optional<RestartLoop> loopOf(const std::string& key, const Group& group)
{
    const auto& runs = group.instances;
    if (runs.size() < static_cast<size_t>(Tracker::minRelaunches + 1) || group.runningCount > Tracker::maxOverlap)
        return std::nullopt;

    std::vector<RestartLoop::Span> spans;
    spans.reserve(runs.size());
    for (const auto& run : runs) spans.push_back({run.start, run.lastSeen});
    // Several copies side by side are not a loop.
    if (RestartLoop::peakOverlap(spans) > Tracker::maxOverlap) return std::nullopt;

    std::vector<double> lifetimes;
    for (size_t i = 0; i < runs.size(); ++i) {
        const auto& run = runs[i];
        if (!run.lastSeen || !run.endedAt || !run.ranFor || !(*run.ranFor < Tracker::shortRunLimit)) continue;
        // Sampling only bounds the end: it lies between the last sighting and the notice.
        const Date earliest = run.lastSeen->addingTimeInterval(-1);
        const Date latest = std::max(run.lastSeen->addingTimeInterval(Tracker::relaunchGap), *run.endedAt);
        for (size_t j = 0; j < runs.size(); ++j) {
            if (j == i) continue;
            const Date next = runs[j].start;
            if (next >= run.start && next >= earliest && next <= latest) {
                lifetimes.push_back(*run.ranFor);
                break;
            }
        }
    }
    const auto count = static_cast<int64_t>(lifetimes.size());
    if (count < Tracker::minRelaunches) return std::nullopt;
    std::sort(lifetimes.begin(), lifetimes.end());
    return RestartLoop{key, group.name, count, lifetimes[lifetimes.size() / 2], group.runningCount > 0};
}

}  // namespace

std::string RestartLoop::identityKey(std::string_view name, const std::optional<std::string>& path, uint32_t uid)
{
    std::string result = std::to_string(uid);
    result.push_back('\0');
    result += path ? std::string_view(*path) : name;
    return result;
}

std::vector<RestartLoop> RestartLoop::detect(const std::vector<EndedProcess>& ended, const std::vector<Running>& running)
{
    std::unordered_map<std::string, Group> groups;
    for (const auto& e : ended) {
        const Date start = e.startedAt();
        Instance run{start, e.lastSeen, e.endedAt, nonNegative(e.lastSeen - start)};
        auto [it, inserted] = groups.try_emplace(e.restartKey());
        if (inserted) it->second.name = e.name;
        it->second.instances.push_back(run);
    }
    if (!groups.empty()) {
        for (const auto& r : running) {
            if (!r.row || r.row->sample.pid <= 0) continue;
            const auto& s = r.row->sample;
            const auto it = groups.find(identityKey(s.name, s.path, s.uid));
            if (it == groups.end()) continue;
            it->second.instances.push_back({s.startTime.value_or(r.fallbackStart), std::nullopt, std::nullopt, std::nullopt});
            ++it->second.runningCount;
        }
    }

    std::vector<RestartLoop> loops;
    for (const auto& [groupKey, group] : groups)
        if (auto loop = loopOf(groupKey, group)) loops.push_back(std::move(*loop));
    std::sort(loops.begin(), loops.end(), [](const RestartLoop& a, const RestartLoop& b) {
        if (a.relaunches != b.relaunches) return a.relaunches > b.relaunches;
        return a.key < b.key;
    });
    return loops;
}

std::vector<RestartLoop> RestartLoop::detect(const std::vector<EndedProcess>& ended, const std::vector<ProcessRow>& rows,
                                             Date now)
{
    std::vector<Running> running;
    running.reserve(rows.size());
    for (const auto& row : rows) running.push_back({&row, row.sample.startTime.value_or(now)});
    return detect(ended, running);
}

std::map<std::string, int64_t> RestartLoop::relaunchCounts(const std::vector<RestartLoop>& loops)
{
    std::map<std::string, int64_t> counts;
    for (const auto& loop : loops) {
        auto& count = counts[loop.name];
        count = std::max(count, loop.relaunches);
    }
    return counts;
}

std::map<std::string, int64_t> RestartLoop::relaunchCountsByName(const std::vector<EndedProcess>& ended)
{
    return relaunchCounts(detect(ended, std::vector<Running>{}));
}

int64_t RestartLoop::peakOverlap(const std::vector<Span>& spans)
{
    std::vector<std::pair<double, int>> events;
    events.reserve(spans.size() * 2);
    for (const auto& span : spans) {
        events.emplace_back(span.start.timeIntervalSince1970(), +1);
        if (span.end) events.emplace_back(span.end->timeIntervalSince1970(), -1);
    }
    // Ends before starts at the same instant. Dates are never NaN here, but a
    // NaN must not break the ordering either: it sorts last.
    std::sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
        const bool aNaN = std::isnan(a.first), bNaN = std::isnan(b.first);
        if (aNaN != bNaN) return bNaN;
        if (!aNaN && a.first != b.first) return a.first < b.first;
        return a.second < b.second;
    });
    int64_t open = 0, peak = 0;
    for (const auto& event : events) {
        open += event.second;
        peak = std::max(peak, open);
    }
    return peak;
}

std::optional<std::string> RestartLoop::badgeText(int64_t relaunches, bool isRunning)
{
    if (relaunches < Tracker::minRelaunches) return std::nullopt;
    return "Restarting ×" + std::to_string(isRunning ? relaunches + 1 : relaunches);
}

std::string RestartLoop::description() const
{
    std::string text = name + " quit and was started again " + std::to_string(relaunches) + " times in the last 10 minutes.";
    if (typicalLifetime) text += " Each run lasted about " + ZentrolFormat::duration(*typicalLifetime) + ".";
    text += " ";
    text += "That usually means it crashes on launch and launchd or its app keeps restarting it. ";
    text += "Check Console for crash reports, or disable its login item / launch agent.";
    return text;
}

}  // namespace zentrol

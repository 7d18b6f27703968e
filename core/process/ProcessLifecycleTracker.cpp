#include "core/process/ProcessLifecycleTracker.h"

#include <algorithm>
#include <iterator>

#include "core/process/ParentChain.h"

namespace zentrol {

bool ProcessLifecycleTracker::update(const std::vector<ProcessRow>& rows, const PidMap<std::string>& appNames, Date now)
{
    bool changed = false;
    bool runsChanged = false;
    ++pass_;
    // What ended at this pass, in the order found: put before the earlier
    // ones at once, which moves each of those one time however many ended.
    std::vector<EndedProcess> endedNow;

    // Each process seen before keeps its record in place, whose texts take
    // the new row's without being made again.
    for (const auto& row : rows) {
        const int32_t pid = row.sample.pid;
        if (pid <= 0) continue;
        auto [it, isNew] = live_.try_emplace(pid);
        Live& record = it->second;
        // The pid now names another process: the old one has ended.
        if (!isNew && record.row.sample.startTime && row.sample.startTime &&
            !isSameProcess(record.row.sample.startTime, row.sample.startTime)) {
            endedNow.push_back(endedFrom(record, now));
            changed = true;
            record = Live{};
            isNew = true;
        }
        // Dead and not yet reaped: its last full reading stands for it (the
        // name, path, app and figures it had while it ran), and it was last
        // seen running then.
        if (!isNew && row.sample.exited) {
            record.seenPass = pass_;
            continue;
        }
        const ProcessSample& s = row.sample;
        if (isNew || record.row.sample.name != s.name || record.row.sample.path != s.path ||
            record.row.sample.uid != s.uid || record.row.sample.startTime != s.startTime)
            runsChanged = true;

        record.row = row;
        record.appName.reset();
        record.lastSeen = now;
        record.seenPass = pass_;
        if (isNew) record.firstSeen = now;
        if (const auto name = appNames.find(pid); name != appNames.end() && name->second != row.sample.name)
            record.appName = name->second;
        if (const auto memory = row.memoryBytes()) record.peak = record.peak ? std::max(*record.peak, *memory) : *memory;
    }

    // Every record that ended is taken before any goes: a parent that ended
    // at the same pass is still one of its child's parents.
    std::vector<int32_t> gone;
    for (const auto& [pid, record] : live_) {
        if (record.seenPass == pass_) continue;
        gone.push_back(pid);
        if (lastDate_) {
            endedNow.push_back(endedFrom(record, now));
            changed = true;
        }
    }
    for (const int32_t pid : gone) live_.erase(pid);
    if (!gone.empty()) runsChanged = true;

    insertEnded(std::move(endedNow));
    lastDate_ = now;
    const bool expired = expire(now);
    if (changed || expired || runsChanged) ++loopInputs_;
    return changed || expired;
}

bool ProcessLifecycleTracker::expire(Date now)
{
    const size_t before = ended_.size();
    std::erase_if(ended_, [&](const EndedProcess& e) { return now - e.endedAt > endedRetention; });
    return ended_.size() != before;
}

const EndedProcess* ProcessLifecycleTracker::lastEnded(int32_t pid) const
{
    const auto it = std::find_if(ended_.begin(), ended_.end(), [&](const EndedProcess& e) { return e.pid == pid; });
    return it == ended_.end() ? nullptr : &*it;
}

std::vector<RestartLoop::Running> ProcessLifecycleTracker::liveRuns() const
{
    std::vector<RestartLoop::Running> runs;
    runs.reserve(live_.size());
    for (const auto& [pid, record] : live_) runs.push_back({&record.row, record.firstSeen});
    return runs;
}

std::vector<RestartLoop> ProcessLifecycleTracker::restartLoops() const { return RestartLoop::detect(ended_, liveRuns()); }

std::map<std::string, int64_t> ProcessLifecycleTracker::relaunchCountsByName() const
{
    return RestartLoop::relaunchCounts(restartLoops());
}

EndedProcess ProcessLifecycleTracker::endedFrom(const Live& record, Date now) const
{
    const auto& s = record.row.sample;
    // A parent's pid taken by a newcomer since names the newcomer's record,
    // first seen after the child was last seen: the walk stops there.
    const auto parents = ParentChain::ancestors(s.pid, [&](int32_t pid) -> const ProcessSample* {
        if (pid == s.pid) return &s;
        const auto it = live_.find(pid);
        if (it == live_.end() || record.lastSeen < it->second.firstSeen) return nullptr;
        return &it->second.row.sample;
    });
    return EndedProcess{s.pid,        s.name,       record.appName,        s.path,
                        s.uid,        s.startTime,  record.lastSeen,       now,
                        record.peak,  record.row.cpuPercent, record.row,   record.firstSeen,
                        parents};
}

void ProcessLifecycleTracker::insertEnded(std::vector<EndedProcess> processes)
{
    if (processes.empty()) return;
    // Newest first: the last one found goes first.
    ended_.insert(ended_.begin(), std::make_move_iterator(processes.rbegin()), std::make_move_iterator(processes.rend()));
    if (ended_.size() > maxEnded) ended_.resize(maxEnded);
}

}  // namespace zentrol

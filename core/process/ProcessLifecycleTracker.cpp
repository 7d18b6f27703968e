#include "core/process/ProcessLifecycleTracker.h"

#include <algorithm>

namespace zentrol {

bool ProcessLifecycleTracker::update(const std::vector<ProcessRow>& rows, const PidMap<std::string>& appNames, Date now)
{
    PidMap<Live> next;
    next.reserve(rows.size());
    bool changed = false;
    bool runsChanged = false;

    for (const auto& row : rows) {
        const int32_t pid = row.sample.pid;
        if (pid <= 0) continue;
        Live* old = nullptr;
        if (const auto it = live_.find(pid); it != live_.end()) old = &it->second;
        // The pid now names another process: the old one has ended.
        if (old && old->row.sample.startTime && row.sample.startTime &&
            !isSameProcess(old->row.sample.startTime, row.sample.startTime)) {
            insertEnded(endedFrom(*old, now));
            changed = true;
            old = nullptr;
        }
        const ProcessSample& s = row.sample;
        if (!old || old->row.sample.name != s.name || old->row.sample.path != s.path || old->row.sample.uid != s.uid ||
            old->row.sample.startTime != s.startTime)
            runsChanged = true;

        // A process seen before keeps its record, whose texts take the new
        // row's without being made again.
        Live record = old ? std::move(*old) : Live{};
        record.row = row;
        record.appName.reset();
        record.lastSeen = now;
        if (!old) record.firstSeen = now;
        if (const auto name = appNames.find(pid); name != appNames.end() && name->second != row.sample.name)
            record.appName = name->second;
        if (const auto memory = row.memoryBytes()) record.peak = record.peak ? std::max(*record.peak, *memory) : *memory;
        next.insert_or_assign(pid, std::move(record));
    }

    if (lastDate_) {
        for (const auto& [pid, record] : live_) {
            if (next.count(pid)) continue;
            insertEnded(endedFrom(record, now));
            changed = true;
        }
    }
    if (live_.size() != next.size()) runsChanged = true;

    live_ = std::move(next);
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

EndedProcess ProcessLifecycleTracker::endedFrom(const Live& record, Date now)
{
    const auto& s = record.row.sample;
    return EndedProcess{s.pid,        s.name,       record.appName,        s.path,
                        s.uid,        s.startTime,  record.lastSeen,       now,
                        record.peak,  record.row.cpuPercent, record.row,   record.firstSeen};
}

void ProcessLifecycleTracker::insertEnded(EndedProcess process)
{
    ended_.insert(ended_.begin(), std::move(process));
    if (ended_.size() > maxEnded) ended_.resize(maxEnded);
}

}  // namespace zentrol

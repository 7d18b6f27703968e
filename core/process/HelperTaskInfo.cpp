#include "core/process/HelperTaskInfo.h"

#include <unordered_map>
#include <unordered_set>

namespace zentrol {

namespace {

// Appends pid once, in order of first occurrence, up to the request limit.
struct UniquePIDs {
    std::vector<int32_t> list;
    std::unordered_set<int32_t> seen;

    bool full() const { return list.size() >= HelperTaskInfo::maxCount; }
    void add(int32_t pid)
    {
        if (seen.insert(pid).second) list.push_back(pid);
    }
};

}  // namespace

std::vector<int32_t> HelperTaskInfo::restrictedPIDs(const std::vector<ProcessSample>& samples)
{
    UniquePIDs pids;
    for (const ProcessSample& s : samples) {
        if (pids.full()) break;
        if (s.cpuTimeNs) continue;
        if ((s.accessDenied && s.pid >= 0) || s.pid == 0) pids.add(s.pid);
    }
    return std::move(pids.list);
}

std::vector<int32_t> HelperTaskInfo::sanitizedPIDs(const std::vector<int32_t>& requested)
{
    UniquePIDs pids;
    for (int32_t pid : requested) {
        if (pids.full()) break;
        if (pid >= 0) pids.add(pid);
    }
    return std::move(pids.list);
}

size_t HelperTaskInfo::merge(const std::vector<HelperTaskInfo>& replies, std::vector<ProcessSample>& samples)
{
    std::unordered_map<int32_t, const HelperTaskInfo*> byPID;
    for (const HelperTaskInfo& r : replies) byPID[r.pid] = &r;
    if (byPID.empty()) return 0;
    size_t completed = 0;
    for (ProcessSample& s : samples) {
        if (s.cpuTimeNs) continue;
        const auto found = byPID.find(s.pid);
        if (found == byPID.end()) continue;
        const HelperTaskInfo& r = *found->second;
        s.cpuTimeNs = r.cpuTimeNs;
        s.residentBytes = r.residentBytes;
        s.threads = r.threads;
        s.footprintBytes = r.footprintBytes;
        s.io = r.io;
        s.accessDenied = false;
        ++completed;
    }
    return completed;
}

}  // namespace zentrol

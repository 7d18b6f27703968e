#include "core/process/ProcessHistoryStore.h"

#include <cmath>

namespace zentrol {

void ProcessHistoryStore::record(const std::vector<ProcessRow>& rows, Date date)
{
    ++tick_;
    // One entry per pid, kept in place from tick to tick.
    size_t listed = 0;
    for (const ProcessRow& row : rows) {
        const int32_t pid = row.sample.pid;
        Entry& entry = entries_[pid];
        if (entry.seen != tick_) ++listed;
        entry.seen = tick_;
        if (const auto& start = row.sample.startTime) {
            if (entry.start && std::fabs(start->timeIntervalSince(*entry.start)) > 0.001) entry.points.reset();
            entry.start = *start;
        }
        if (!row.cpuPercent && !row.sample.footprintBytes && !row.sample.residentBytes) continue;
        if (!entry.points) entry.points.emplace(capacity_);
        entry.points->append(ProcessHistoryPoint{
            tick_,
            date,
            row.cpuPercent.value_or(0),
            row.memoryBytes().value_or(0),
            row.ioRates ? row.ioRates->diskReadBytesPerSec : 0,
            row.ioRates ? row.ioRates->diskWriteBytesPerSec : 0,
        });
    }
    // Only when a process went are the entries walked for it.
    if (listed != entries_.size()) std::erase_if(entries_, [&](const auto& entry) { return entry.second.seen != tick_; });
}

std::vector<ProcessHistoryPoint> ProcessHistoryStore::points(int32_t pid) const
{
    const auto it = entries_.find(pid);
    return it == entries_.end() || !it->second.points ? std::vector<ProcessHistoryPoint>{} : it->second.points->elements();
}

std::vector<ProcessHistoryPoint> ProcessHistoryStore::points(int32_t pid, const std::optional<Date>& startTime) const
{
    const auto it = entries_.find(pid);
    if (it == entries_.end() || !isSameProcess(it->second.start, startTime)) return {};
    return it->second.points ? it->second.points->elements() : std::vector<ProcessHistoryPoint>{};
}

}  // namespace zentrol

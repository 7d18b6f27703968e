#include "core/process/ProcessHistoryStore.h"

#include <cmath>
#include <unordered_set>

namespace zentrol {

void ProcessHistoryStore::record(const std::vector<ProcessRow>& rows, Date date)
{
    ++tick_;
    std::unordered_set<int32_t> seen;
    seen.reserve(rows.size());
    for (const ProcessRow& row : rows) {
        const int32_t pid = row.sample.pid;
        seen.insert(pid);
        if (const auto& start = row.sample.startTime) {
            const auto stored = startTimes_.find(pid);
            if (stored != startTimes_.end() && std::fabs(start->timeIntervalSince(stored->second)) > 0.001)
                buffers_.erase(pid);
            startTimes_.insert_or_assign(pid, *start);
        }
        if (!row.cpuPercent && !row.sample.footprintBytes && !row.sample.residentBytes) continue;
        auto buffer = buffers_.try_emplace(pid, capacity_).first;
        buffer->second.append(ProcessHistoryPoint{
            tick_,
            date,
            row.cpuPercent.value_or(0),
            row.memoryBytes().value_or(0),
            row.ioRates ? row.ioRates->diskReadBytesPerSec : 0,
            row.ioRates ? row.ioRates->diskWriteBytesPerSec : 0,
        });
    }
    std::erase_if(buffers_, [&](const auto& entry) { return !seen.contains(entry.first); });
    std::erase_if(startTimes_, [&](const auto& entry) { return !seen.contains(entry.first); });
}

std::vector<ProcessHistoryPoint> ProcessHistoryStore::points(int32_t pid) const
{
    const auto it = buffers_.find(pid);
    return it == buffers_.end() ? std::vector<ProcessHistoryPoint>{} : it->second.elements();
}

}  // namespace zentrol

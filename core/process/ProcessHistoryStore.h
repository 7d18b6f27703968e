#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/common/Date.h"
#include "core/process/ProcessRow.h"
#include "core/system/HistoryPoints.h"
#include "core/system/RingBuffer.h"

namespace zentrol {

// One short history per process id; a pid that comes back as another process
// (a different start time) starts again, and a pid missing from a recording
// loses its history.
class ProcessHistoryStore {
public:
    explicit ProcessHistoryStore(int64_t capacity) : capacity_(capacity) {}

    // One full process sample; every point of it carries the same tick.
    void record(const std::vector<ProcessRow>& rows, Date date);

    // Oldest first; empty for a pid without history.
    std::vector<ProcessHistoryPoint> points(int32_t pid) const;
    // The history of the process of that pid that started then: empty once
    // the pid names another process (an unknown start time matches any).
    std::vector<ProcessHistoryPoint> points(int32_t pid, const std::optional<Date>& startTime) const;

    int64_t capacity() const { return capacity_; }
    int64_t tick() const { return tick_; }

private:
    int64_t capacity_;
    struct Entry {
        std::optional<RingBuffer<ProcessHistoryPoint>> points;  // from the first reading on
        std::optional<Date> start;
        int64_t seen = 0;  // the last recording that listed the pid
    };
    std::unordered_map<int32_t, Entry> entries_;
    int64_t tick_ = 0;
};

}  // namespace zentrol

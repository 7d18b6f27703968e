#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/process/HelperTaskInfo.h"

namespace zentrol {

// The task counters of any process, for the privileged helper: CPU time and
// threads from /proc/PID/stat, resident memory (VmRSS) from status; then,
// read together as one usage record, the footprint (RssAnon + VmSwap), disk
// bytes from io and the voluntary context switches of every thread as idle
// wake-ups. A process whose stat or status can't be read is left out; one
// whose io can't be read keeps its counters without the usage record.
// Blocking; one instance per thread.
class TaskCounterReader {
public:
    explicit TaskCounterReader(std::string procRoot = "/proc");

    // The ids are cleaned first: negative and repeated ones dropped, at most
    // 8192, in the order given.
    std::vector<HelperTaskInfo> read(const std::vector<int32_t>& pids);
    std::optional<HelperTaskInfo> read(int32_t pid);

private:
    std::string procRoot_;
    std::string buffer_;
};

}  // namespace zentrol

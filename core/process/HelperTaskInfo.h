#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/process/ProcessSample.h"

namespace zentrol {

// One process's task counters as the privileged helper reads them.
// `footprintBytes` and `io` come from one query: both present or both absent.
struct HelperTaskInfo {
    static constexpr size_t maxCount = 8192;  // most pids in a request, records in a reply

    int32_t pid = 0;
    uint64_t cpuTimeNs = 0;
    uint64_t residentBytes = 0;
    int64_t threads = 0;
    std::optional<uint64_t> footprintBytes;
    std::optional<ProcessIOCounters> io;

    // The pids to ask the helper for: samples without CPU time that were
    // denied (or are pid 0), each once, at most 8192.
    static std::vector<int32_t> restrictedPIDs(const std::vector<ProcessSample>& samples);
    // What the helper serves of a request: non-negative pids, each once, at most 8192.
    static std::vector<int32_t> sanitizedPIDs(const std::vector<int32_t>& pids);
    // Fills samples that lack CPU time from the replies (a later reply for the
    // same pid wins); returns how many samples were completed.
    static size_t merge(const std::vector<HelperTaskInfo>& replies, std::vector<ProcessSample>& samples);

    friend bool operator==(const HelperTaskInfo&, const HelperTaskInfo&) = default;
};

}  // namespace zentrol

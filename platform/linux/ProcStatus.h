#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zentrol {

// The fields of /proc/PID/status (or of one thread's, /proc/PID/task/TID/status)
// that the program reads. Sizes are in bytes; kernel threads have none.
struct ProcStatus {
    std::optional<uint32_t> effectiveUID;  // the second number of "Uid:"
    std::optional<uint64_t> residentBytes;   // VmRSS
    std::optional<uint64_t> anonymousBytes;  // RssAnon
    std::optional<uint64_t> swapBytes;       // VmSwap
    std::optional<uint64_t> highWaterBytes;  // VmHWM
    std::optional<int64_t> threads;
    std::optional<uint64_t> voluntarySwitches;  // voluntary_ctxt_switches

    // Anonymous resident memory plus swap: what the process itself holds.
    std::optional<uint64_t> footprintBytes() const
    {
        if (!anonymousBytes) return std::nullopt;
        return *anonymousBytes + swapBytes.value_or(0);
    }

    static ProcStatus parse(std::string_view text);
};

}  // namespace zentrol

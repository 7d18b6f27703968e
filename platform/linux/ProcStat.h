#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zentrol {

// The numbers of /proc/PID/stat that the inspector reads.
struct ProcStat {
    uint64_t userTicks = 0;    // field 14, in clock ticks
    uint64_t systemTicks = 0;  // field 15
    uint64_t startTicks = 0;   // field 22, clock ticks after boot

    // The name in parentheses may hold anything, so fields are counted
    // after its closing parenthesis.
    static std::optional<ProcStat> parse(std::string_view line);
    static std::optional<ProcStat> read(int32_t pid, const std::string& procRoot = "/proc");
};

}  // namespace zentrol

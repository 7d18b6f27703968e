#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/system/HostCPUUsage.h"

namespace zentrol {

// The machine's CPU tick counters from /proc/stat: user → user, nice → nice,
// system + irq + softirq + steal → system, idle + iowait → idle, each cut to
// 32 bits so the wrap-safe arithmetic holds.
struct HostCPUReader {
    // The "cpu" line: all processors together.
    static std::optional<HostCPUTicks> parse(const std::string& procStat);
    static std::optional<HostCPUTicks> read(const std::string& procRoot = "/proc");

    // The "cpuN" lines in processor order; none when there are none or one
    // is malformed.
    static std::optional<std::vector<HostCPUTicks>> parsePerCore(std::string_view procStat);
    static std::optional<std::vector<HostCPUTicks>> readPerCore(const std::string& procRoot = "/proc");

    // The counters after a "cpu" label of one line.
    static std::optional<HostCPUTicks> parseCounters(std::string_view counters);
};

}  // namespace zentrol

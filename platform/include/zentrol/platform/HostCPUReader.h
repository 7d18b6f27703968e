#pragma once

#include <optional>
#include <string>

#include "core/system/HostCPUUsage.h"

namespace zentrol {

// The machine's CPU tick counters from /proc/stat: user → user, nice → nice,
// system + irq + softirq + steal → system, idle + iowait → idle, each cut to
// 32 bits so the wrap-safe arithmetic holds.
struct HostCPUReader {
    static std::optional<HostCPUTicks> parse(const std::string& procStat);
    static std::optional<HostCPUTicks> read(const std::string& procRoot = "/proc");
};

}  // namespace zentrol

#pragma once

#include <algorithm>
#include <cstdint>

namespace zentrol {

// Cumulative tick counters of the whole machine, 32 bits each so the
// wrap-safe arithmetic holds.
struct HostCPUTicks {
    uint32_t user = 0;
    uint32_t system = 0;
    uint32_t idle = 0;
    uint32_t nice = 0;

    friend bool operator==(const HostCPUTicks&, const HostCPUTicks&) = default;
};

// Shares of processor time between two tick readings, each in 0…1.
struct HostCPUUsage {
    double user = 0;  // user plus nice
    double system = 0;

    double total() const { return std::min(user + system, 1.0); }

    static HostCPUUsage between(const HostCPUTicks& previous, const HostCPUTicks& current);

    friend bool operator==(const HostCPUUsage&, const HostCPUUsage&) = default;
};

}  // namespace zentrol

#include "core/system/HostCPUUsage.h"

namespace zentrol {

HostCPUUsage HostCPUUsage::between(const HostCPUTicks& previous, const HostCPUTicks& current)
{
    // 32-bit subtraction gives the true advance of a counter that wrapped.
    const uint64_t user = static_cast<uint32_t>(current.user - previous.user);
    const uint64_t system = static_cast<uint32_t>(current.system - previous.system);
    const uint64_t idle = static_cast<uint32_t>(current.idle - previous.idle);
    const uint64_t nice = static_cast<uint32_t>(current.nice - previous.nice);
    const uint64_t busyUser = user + nice;
    const uint64_t total = user + nice + idle + system;
    if (total == 0) return {0, 0};
    return {static_cast<double>(busyUser) / static_cast<double>(total),
            static_cast<double>(system) / static_cast<double>(total)};
}

}  // namespace zentrol

#pragma once

#include <string>
#include <vector>

#include "platform/linux/LinuxRouteTable.h"
#include "platform/tools/StandInTool.h"

namespace zentrol {

// `route -n get default` and `route -n get -inet6 default`, printed as the
// macOS tool prints them, from the kernel's route tables.
struct RouteStandIn {
    static StandInOutput run(const std::vector<std::string>& arguments, const SystemRoots& roots);
    static std::string render(const DefaultRouteEntry& route, bool ipv6, unsigned mtu);
};

}  // namespace zentrol

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrol {

// A default route of the kernel's main table.
struct DefaultRouteEntry {
    std::string interface;
    std::optional<std::string> gateway;  // numeric; a link-local IPv6 one with "%interface"
    uint32_t metric = 0;
    uint32_t mtu = 0;  // 0: the interface's own

    friend bool operator==(const DefaultRouteEntry&, const DefaultRouteEntry&) = default;
};

// /proc/net/route and /proc/net/ipv6_route.
struct LinuxRouteTable {
    // The usable default routes (up, not reject), lowest metric first.
    static std::vector<DefaultRouteEntry> defaultRoutes(const std::string& procRoot, bool ipv6);
    static std::vector<DefaultRouteEntry> parseIPv4(std::string_view text);
    static std::vector<DefaultRouteEntry> parseIPv6(std::string_view text);
};

}  // namespace zentrol

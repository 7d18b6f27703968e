#include "platform/linux/LinuxRouteTable.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

#include "core/common/AtomicFile.h"
#include "core/network/diagnostics/ToolOutputLines.h"

namespace zentrol {
namespace {

constexpr uint32_t routeUp = 0x0001, routeGateway = 0x0002, routeReject = 0x0200;

template <class T>
bool number(std::string_view text, T& value, int base)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return ec == std::errc() && end == text.data() + text.size();
}

void sortByMetric(std::vector<DefaultRouteEntry>& routes)
{
    std::stable_sort(routes.begin(), routes.end(),
                     [](const DefaultRouteEntry& a, const DefaultRouteEntry& b) { return a.metric < b.metric; });
}

}  // namespace

std::vector<DefaultRouteEntry> LinuxRouteTable::defaultRoutes(const std::string& procRoot, bool ipv6)
{
    const auto file = AtomicFile::read(procRoot + (ipv6 ? "/net/ipv6_route" : "/net/route"), 16u << 20);
    if (!file) return {};
    return ipv6 ? parseIPv6(file->bytes) : parseIPv4(file->bytes);
}

std::vector<DefaultRouteEntry> LinuxRouteTable::parseIPv4(std::string_view text)
{
    // Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT
    std::vector<DefaultRouteEntry> routes;
    for (const auto line : ToolOutputLines::split(text)) {
        const auto f = ToolOutputLines::fields(line);
        uint32_t destination = 0, gateway = 0, flags = 0, metric = 0, mask = 0, mtu = 0;
        if (f.size() < 9 || !number(f[1], destination, 16) || !number(f[2], gateway, 16) || !number(f[3], flags, 16) ||
            !number(f[6], metric, 10) || !number(f[7], mask, 16) || !number(f[8], mtu, 10))
            continue;
        if (destination != 0 || mask != 0 || !(flags & routeUp) || (flags & routeReject)) continue;
        DefaultRouteEntry entry{std::string(f[0]), std::nullopt, metric, mtu};
        if ((flags & routeGateway) && gateway != 0) {
            // The kernel prints the address as it lies in memory.
            char address[INET_ADDRSTRLEN];
            if (inet_ntop(AF_INET, &gateway, address, sizeof address)) entry.gateway = address;
        }
        routes.push_back(std::move(entry));
    }
    sortByMetric(routes);
    return routes;
}

std::vector<DefaultRouteEntry> LinuxRouteTable::parseIPv6(std::string_view text)
{
    // destination prefix source prefix next-hop metric refcount use flags device
    std::vector<DefaultRouteEntry> routes;
    for (const auto line : ToolOutputLines::split(text)) {
        const auto f = ToolOutputLines::fields(line);
        uint32_t prefix = 0, metric = 0, flags = 0;
        if (f.size() < 10 || f[0].size() != 32 || f[4].size() != 32 || !number(f[1], prefix, 16) ||
            !number(f[5], metric, 16) || !number(f[8], flags, 16))
            continue;
        if (prefix != 0 || f[0] != std::string(32, '0') || !(flags & routeUp) || (flags & routeReject)) continue;
        unsigned char hop[16];
        bool ok = true;
        for (size_t i = 0; i < 16 && ok; ++i) ok = number(f[4].substr(i * 2, 2), hop[i], 16);
        if (!ok) continue;
        DefaultRouteEntry entry{std::string(f[9]), std::nullopt, metric, 0};
        if (f[4] != std::string(32, '0')) {
            char address[INET6_ADDRSTRLEN];
            if (inet_ntop(AF_INET6, hop, address, sizeof address)) {
                entry.gateway = address;
                if (hop[0] == 0xfe && (hop[1] & 0xc0) == 0x80) *entry.gateway += "%" + entry.interface;
            }
        }
        routes.push_back(std::move(entry));
    }
    sortByMetric(routes);
    return routes;
}

}  // namespace zentrol

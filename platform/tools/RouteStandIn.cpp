#include "platform/tools/RouteStandIn.h"

#include <charconv>

#include <fmt/format.h>

#include "core/common/AtomicFile.h"

namespace zentrol {
namespace {

unsigned interfaceMTU(const SystemRoots& roots, const std::string& interface)
{
    const auto file = AtomicFile::read(roots.sys + "/class/net/" + interface + "/mtu", 64);
    if (!file) return 0;
    unsigned mtu = 0;
    std::from_chars(file->bytes.data(), file->bytes.data() + file->bytes.size(), mtu);
    return mtu;
}

}  // namespace

std::string RouteStandIn::render(const DefaultRouteEntry& route, bool ipv6, unsigned mtu)
{
    std::string out;
    const auto line = [&](std::string_view key, std::string_view value) { out += fmt::format("{:>11}: {}\n", key, value); };
    line("route to", ipv6 ? "::" : "default");
    line("destination", ipv6 ? "::" : "default");
    line("mask", "default");
    if (route.gateway) line("gateway", *route.gateway);
    line("interface", route.interface);
    line("flags", route.gateway ? "<UP,GATEWAY,DONE,STATIC,PRCLONING,GLOBAL>" : "<UP,DONE,STATIC,PRCLONING,GLOBAL>");
    out += " recvpipe  sendpipe  ssthresh  rtt,msec    rttvar  hopcount      mtu     expire\n";
    const unsigned metrics[8] = {0, 0, 0, 0, 0, 0, mtu, 0};
    for (size_t i = 0; i < 8; ++i) out += fmt::format("{:>8} {}", metrics[i], i < 7 ? " " : "\n");
    return out;
}

StandInOutput RouteStandIn::run(const std::vector<std::string>& arguments, const SystemRoots& roots)
{
    bool ipv6 = false;
    if (arguments == std::vector<std::string>{"-n", "get", "-inet6", "default"})
        ipv6 = true;
    else if (arguments != std::vector<std::string>{"-n", "get", "default"} &&
             arguments != std::vector<std::string>{"-n", "get", "-inet", "default"})
        return StandInOutput::failure("usage: route [-dnqtv] command [[modifiers] args]\n", 64);

    const auto routes = LinuxRouteTable::defaultRoutes(roots.proc, ipv6);
    if (routes.empty()) return StandInOutput::failure("route: writing to routing socket: not in table\n", 1);
    const auto& best = routes.front();
    return {render(best, ipv6, best.mtu ? best.mtu : interfaceMTU(roots, best.interface)), {}, 0};
}

}  // namespace zentrol

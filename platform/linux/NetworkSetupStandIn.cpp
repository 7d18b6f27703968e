#include "zentrol/platform/NetworkSetupStandIn.h"

#include <algorithm>
#include <map>

#include "zentrol/platform/LinuxRouteTable.h"

namespace zentrol {
namespace {

constexpr int etherType = 1;  // ARPHRD_ETHER

std::string portKind(const NetworkDevice& d)
{
    if (d.isWireless) return "Wi-Fi";
    if (d.driver == "ipheth") return "iPhone USB";
    if (d.driver == "bnep" || d.name.starts_with("bnep")) return "Bluetooth PAN";
    return "Ethernet";
}

std::vector<std::string> routedInterfaces(const SystemRoots& roots)
{
    std::vector<std::string> names;
    for (const bool v6 : {false, true})
        for (const auto& route : LinuxRouteTable::defaultRoutes(roots.proc, v6))
            if (std::find(names.begin(), names.end(), route.interface) == names.end())
                names.push_back(route.interface);
    return names;
}

StandInOutput listAllHardwarePorts(const std::vector<std::string>&, const NetworkSetupStandIn::Context& context)
{
    return {NetworkSetupStandIn::renderHardwarePorts(
                NetworkSetupStandIn::hardwarePorts(NetworkDeviceReader::read(context.roots.sys))),
            {}, 0};
}

StandInOutput listNetworkServiceOrder(const std::vector<std::string>&, const NetworkSetupStandIn::Context& context)
{
    return {NetworkSetupStandIn::renderServiceOrder(
                NetworkSetupStandIn::hardwarePorts(NetworkDeviceReader::read(context.roots.sys)),
                routedInterfaces(context.roots)),
            {}, 0};
}

}  // namespace

const std::vector<NetworkSetupStandIn::Command>& NetworkSetupStandIn::commands()
{
    static const std::vector<Command> table = {
        {"-listallhardwareports", listAllHardwarePorts},
        {"-listnetworkserviceorder", listNetworkServiceOrder},
    };
    return table;
}

StandInOutput NetworkSetupStandIn::run(const std::vector<std::string>& arguments, const Context& context)
{
    if (!arguments.empty())
        for (const auto& command : commands())
            if (arguments[0] == command.name)
                return command.run(std::vector<std::string>(arguments.begin() + 1, arguments.end()), context);
    return StandInOutput::failure(
        "Error: unknown command" + (arguments.empty() ? std::string() : " " + arguments[0]) + ".\n", 1);
}

std::vector<NetworkSetupStandIn::Port> NetworkSetupStandIn::hardwarePorts(const std::vector<NetworkDevice>& devices)
{
    std::vector<Port> ports;
    std::map<std::string, int> seen;
    for (const auto& d : devices) {
        if (!d.isPhysical || (d.type != etherType && !d.isWireless)) continue;
        const std::string kind = portKind(d);
        const int count = ++seen[kind];
        ports.push_back({count == 1 ? kind : kind + " " + std::to_string(count), d});
    }
    return ports;
}

std::string NetworkSetupStandIn::renderHardwarePorts(const std::vector<Port>& ports)
{
    std::string out = "\n";
    for (const auto& p : ports)
        out += "Hardware Port: " + p.name + "\nDevice: " + p.device.name +
               "\nEthernet Address: " + p.device.address.value_or("N/A") + "\n\n";
    out += "VLAN Configurations\n===================\n";
    return out;
}

std::string NetworkSetupStandIn::renderServiceOrder(const std::vector<Port>& ports,
                                                    const std::vector<std::string>& routedFirst)
{
    std::vector<Port> ordered = ports;
    const auto rank = [&](const Port& p) {
        const auto it = std::find(routedFirst.begin(), routedFirst.end(), p.device.name);
        return it == routedFirst.end() ? routedFirst.size() : static_cast<size_t>(it - routedFirst.begin());
    };
    std::stable_sort(ordered.begin(), ordered.end(), [&](const Port& a, const Port& b) { return rank(a) < rank(b); });

    std::string out = "An asterisk (*) denotes that a network service is disabled.\n";
    int number = 0;
    for (const auto& p : ordered) {
        out += (p.device.isUp ? "(" + std::to_string(++number) + ") " : std::string("(*) ")) + p.name + "\n";
        out += "(Hardware Port: " + p.name + ", Device: " + p.device.name + ")\n\n";
    }
    return out;
}

}  // namespace zentrol

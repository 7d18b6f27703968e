#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "zentrol/platform/NetworkDeviceReader.h"
#include "zentrol/platform/StandInTool.h"

namespace zentrol {

// `networksetup`, printed as the macOS tool prints it, from /sys/class/net
// and the route table. Each subcommand is one entry of `commands()`.
struct NetworkSetupStandIn {
    struct Context {
        SystemRoots roots;
    };

    // One hardware port: a physical network device under its macOS name.
    struct Port {
        std::string name;  // "Ethernet", "Wi-Fi", "Ethernet 2"
        NetworkDevice device;
    };

    struct Command {
        std::string_view name;  // "-listallhardwareports"
        std::function<StandInOutput(const std::vector<std::string>& arguments, const Context& context)> run;
    };
    static const std::vector<Command>& commands();

    static StandInOutput run(const std::vector<std::string>& arguments, const Context& context);

    // Physical devices by ifindex: Wi-Fi for wireless ones, Ethernet for
    // wired ones, numbered from the second of a kind.
    static std::vector<Port> hardwarePorts(const std::vector<NetworkDevice>& devices);
    static std::string renderHardwarePorts(const std::vector<Port>& ports);
    // The ports with the default route's interfaces first (by metric); a
    // device that is down is a disabled service.
    static std::string renderServiceOrder(const std::vector<Port>& ports, const std::vector<std::string>& routedFirst);
};

}  // namespace zentrol

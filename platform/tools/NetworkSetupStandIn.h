#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/traffic/ServiceProxySettings.h"
#include "platform/linux/NetworkDeviceReader.h"
#include "platform/tools/StandInTool.h"
#include "zentrol/platform/ToolRunner.h"

namespace zentrol {

// `networksetup`, printed as the macOS tool prints it, from /sys/class/net
// and the route table, with the web proxies of each service kept in a
// state file and mirrored to GNOME's proxy settings. Each subcommand is one
// entry of `commands()`.
struct NetworkSetupStandIn {
    using Environment = std::map<std::string, std::string>;

    // Environment of the tool, for tests and trials; pkexec clears them all.
    static constexpr const char* stateFileVariable = "ZENTROL_NETWORKSETUP_STATE";  // the state file
    static constexpr const char* rootVariable = "ZENTROL_NETWORKSETUP_ROOT";        // DIR/proc and DIR/sys
    // "1": changes need an administrator, as on a Mac. Only a run through
    // pkexec, which clears this, can make them.
    static constexpr const char* requireRootVariable = "ZENTROL_NETWORKSETUP_REQUIRE_ROOT";

    static constexpr std::string_view stateFileName = "networksetup-proxies.json";
    static constexpr std::string_view invalidParameters = "** Error: The parameters were not valid.\n";
    static constexpr std::string_view needsAdministrator = "** Error: Command requires admin privileges.\n";

    struct Context {
        SystemRoots roots;
        std::string proxyStateFile;  // empty: proxy commands fail
        // Changing a proxy fails with the Mac's "needs admin" error.
        bool demandsRoot = false;
        // Runs gsettings for the proxy of the service that carries the
        // default route; none leaves GNOME's settings alone.
        ToolRunner* desktop = nullptr;
        // The environment for gsettings when it is not this one.
        std::optional<std::vector<std::string>> desktopEnvironment;
    };

    // One hardware port: a physical network device under its macOS name.
    struct Port {
        std::string name;  // "Ethernet", "Wi-Fi", "Ethernet 2"
        NetworkDevice device;
    };

    // One of GNOME's proxy servers as it was.
    struct DesktopServer {
        std::string host;
        int64_t port = 0;
        friend bool operator==(const DesktopServer&, const DesktopServer&) = default;
    };

    // The proxies of every service ever set here, and GNOME's proxy mode and
    // its http and https servers from before this tool switched it to
    // manual, to be put back as they were once nothing is on.
    struct ProxyState {
        std::map<std::string, ServiceProxySettings> services;
        std::optional<std::string> desktopModeBefore;
        // Absent in files of earlier runs: the servers are then left as the
        // service's slots have them.
        std::optional<std::pair<DesktopServer, DesktopServer>> desktopServersBefore;  // http, https

        std::string encoded() const;
        // Nothing when the bytes are not a state file of this version.
        static std::optional<ProxyState> decode(std::string_view bytes);
        friend bool operator==(const ProxyState&, const ProxyState&) = default;
    };

    // The user who asked for a run under pkexec, which runs us as root with
    // a cleared environment.
    struct Invoker {
        uid_t uid = 0;
        gid_t gid = 0;
        std::string name;
        std::string home;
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
    // The ports with the default route's interfaces first (by metric).
    static std::vector<Port> serviceOrder(const std::vector<Port>& ports, const std::vector<std::string>& routedFirst);
    // The service order; a device that is down is a disabled service.
    static std::string renderServiceOrder(const std::vector<Port>& ports, const std::vector<std::string>& routedFirst);
    // What -getwebproxy prints for a slot.
    static std::string renderProxy(const ProxySlot& slot);

    // Running as root with PKEXEC_UID naming a user: that user.
    static std::optional<Invoker> pkexecInvoker(const Environment& environment, uid_t effectiveUID);
    // Drops root for the invoker's user and groups; false when that fails.
    static bool becomeInvoker(const Invoker& invoker);
    // The context of a run in this environment, after any drop to the invoker.
    static Context context(const Environment& environment, const std::optional<Invoker>& invoker);
};

}  // namespace zentrol

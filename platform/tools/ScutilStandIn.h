#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/network/diagnostics/ScutilDNSParser.h"
#include "core/network/diagnostics/ScutilProxyParser.h"
#include "platform/tools/StandInTool.h"
#include "zentrol/platform/ToolRunner.h"

namespace zentrol {

// `scutil --dns`, `--proxy` and `--nc list`, printed as the macOS tool
// prints them: DNS from resolv.conf (the upstream servers when it is
// systemd-resolved's stub), proxies from GNOME's settings or the *_proxy
// variables, VPN services from NetworkManager.
struct ScutilStandIn {
    using Environment = std::map<std::string, std::string>;

    struct Context {
        SystemRoots roots;
        ToolRunner* runner = nullptr;  // runs gsettings and nmcli
        Environment environment;
    };

    // A NetworkManager connection profile of a VPN.
    struct VPNConnection {
        std::string name;
        std::string uuid;
        std::string state;  // "Connected", "Connecting", "Disconnecting", "Disconnected"
        std::string type;  // "VPN/WireGuard", "VPN/openvpn"

        friend bool operator==(const VPNConnection&, const VPNConnection&) = default;
    };

    static StandInOutput run(const std::vector<std::string>& arguments, const Context& context);

    static DNSConfiguration readDNS(const SystemRoots& roots);
    static DNSConfiguration parseResolvConf(std::string_view text);
    static std::string renderDNS(const DNSConfiguration& dns);

    static SystemProxyStatus readProxy(ToolRunner& runner, const Environment& environment);
    // From `gsettings list-recursively org.gnome.system.proxy`; none unless
    // GNOME's mode is "manual" or "auto".
    static std::optional<SystemProxyStatus> parseGnomeProxy(std::string_view listing);
    static SystemProxyStatus proxyFromEnvironment(const Environment& environment);
    static std::string renderProxy(const SystemProxyStatus& proxy);

    static std::vector<VPNConnection> readVPNs(ToolRunner& runner);
    // `nmcli -t -f NAME,UUID,TYPE,STATE connection show`: the VPN and
    // WireGuard profiles; a plugin VPN's type is "VPN" until its service
    // type is known.
    static std::vector<VPNConnection> parseNMConnections(std::string_view terse);
    // "org.freedesktop.NetworkManager.openvpn" → "VPN/openvpn"; "VPN" when the
    // last piece is empty or not printable on one line.
    static std::string vpnType(std::string_view serviceType);
    static std::string renderVPNs(const std::vector<VPNConnection>& vpns);
};

}  // namespace zentrol

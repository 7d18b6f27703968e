#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/EnumRaw.h"

namespace zentrol {

enum class InterfaceKind { wifi, ethernet, vpn, loopback, cellular, bridge, awdl, other };

constexpr std::string_view rawValue(InterfaceKind k)
{
    switch (k) {
    case InterfaceKind::wifi: return "wifi";
    case InterfaceKind::ethernet: return "ethernet";
    case InterfaceKind::vpn: return "vpn";
    case InterfaceKind::loopback: return "loopback";
    case InterfaceKind::cellular: return "cellular";
    case InterfaceKind::bridge: return "bridge";
    case InterfaceKind::awdl: return "awdl";
    case InterfaceKind::other: return "other";
    }
    return "other";
}

template <>
struct EnumCases<InterfaceKind> {
    static constexpr std::array all{InterfaceKind::wifi,     InterfaceKind::ethernet, InterfaceKind::vpn,
                                    InterfaceKind::loopback, InterfaceKind::cellular, InterfaceKind::bridge,
                                    InterfaceKind::awdl,     InterfaceKind::other};
};

std::string_view title(InterfaceKind k);
std::string_view symbolName(InterfaceKind k);

struct InterfaceClassifier {
    // The interface-name prefixes of one platform, tried in order after the
    // Wi-Fi names and the hardware-port names.
    struct Profile {
        std::vector<std::pair<std::string, InterfaceKind>> prefixes;

        static const Profile& macOSProfile();
        // Linux's names: "eth"/"en…" wired, "wl…" wireless, "br…"/"virbr"/
        // "docker" bridges, "ww…" modems, "wg"/"tun"/"tap"/"ppp" tunnels.
        static const Profile& linuxProfile();
    };

    static InterfaceKind classify(std::string_view name, const std::set<std::string, std::less<>>& wifiNames,
                                  const std::map<std::string, std::string, std::less<>>& portNamesByDevice,
                                  const Profile& profile);
};

// One network interface of the interface view.
struct InterfaceSummary {
    std::string name;  // also the identity
    InterfaceKind kind = InterfaceKind::other;
    bool isUp = false;
    std::vector<std::string> ipv4;
    std::vector<std::string> ipv6;
    std::optional<std::string> mac;

    const std::string& id() const { return name; }
    // Up, not AirDrop, and holding an IPv4 or a non-link-local IPv6 address.
    bool isActive() const;

    // The active interfaces other than loopback, the primary one first, the
    // rest in file-browser name order.
    static std::vector<InterfaceSummary> visible(const std::vector<InterfaceSummary>& list,
                                                 const std::optional<std::string>& primaryName);

    friend bool operator==(const InterfaceSummary&, const InterfaceSummary&) = default;
};

}  // namespace zentrol

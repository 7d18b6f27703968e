#include "core/network/diagnostics/InterfaceKind.h"

#include <algorithm>

#include "core/common/Collation.h"
#include "core/common/UnicodeText.h"

namespace zentrol {
namespace {

bool containsAny(std::string_view text, std::initializer_list<std::string_view> words)
{
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view w) { return text.find(w) != std::string_view::npos; });
}

}  // namespace

std::string_view title(InterfaceKind k)
{
    switch (k) {
    case InterfaceKind::wifi: return "Wi-Fi";
    case InterfaceKind::ethernet: return "Ethernet";
    case InterfaceKind::vpn: return "VPN";
    case InterfaceKind::loopback: return "Loopback";
    case InterfaceKind::cellular: return "Cellular";
    case InterfaceKind::bridge: return "Bridge";
    case InterfaceKind::awdl: return "AirDrop";
    case InterfaceKind::other: return "Other";
    }
    return "Other";
}

std::string_view symbolName(InterfaceKind k)
{
    switch (k) {
    case InterfaceKind::wifi: return "wifi";
    case InterfaceKind::ethernet: return "cable.connector";
    case InterfaceKind::vpn: return "lock.shield";
    case InterfaceKind::loopback: return "arrow.triangle.2.circlepath";
    case InterfaceKind::cellular: return "antenna.radiowaves.left.and.right";
    case InterfaceKind::bridge: return "point.3.connected.trianglepath.dotted";
    case InterfaceKind::awdl: return "dot.radiowaves.left.and.right";
    case InterfaceKind::other: return "network";
    }
    return "network";
}

const InterfaceClassifier::Profile& InterfaceClassifier::Profile::macOSProfile()
{
    using K = InterfaceKind;
    static const Profile profile{{{"lo", K::loopback},
                                  {"utun", K::vpn},
                                  {"ipsec", K::vpn},
                                  {"ppp", K::vpn},
                                  {"tun", K::vpn},
                                  {"tap", K::vpn},
                                  {"wg", K::vpn},
                                  {"pdp_ip", K::cellular},
                                  {"bridge", K::bridge},
                                  {"awdl", K::awdl},
                                  {"llw", K::awdl},
                                  {"en", K::ethernet}}};
    return profile;
}

const InterfaceClassifier::Profile& InterfaceClassifier::Profile::linuxProfile()
{
    using K = InterfaceKind;
    static const Profile profile{{{"lo", K::loopback},
                                  {"tun", K::vpn},
                                  {"tap", K::vpn},
                                  {"wg", K::vpn},
                                  {"ppp", K::vpn},
                                  {"ipsec", K::vpn},
                                  {"vpn", K::vpn},
                                  {"ww", K::cellular},
                                  {"br", K::bridge},
                                  {"virbr", K::bridge},
                                  {"docker", K::bridge},
                                  {"wl", K::wifi},
                                  {"eth", K::ethernet},
                                  {"en", K::ethernet}}};
    return profile;
}

InterfaceKind InterfaceClassifier::classify(std::string_view name, const std::set<std::string, std::less<>>& wifiNames,
                                            const std::map<std::string, std::string, std::less<>>& portNamesByDevice,
                                            const Profile& profile)
{
    if (wifiNames.contains(name)) return InterfaceKind::wifi;
    if (const auto it = portNamesByDevice.find(name); it != portNamesByDevice.end()) {
        const std::string port = UnicodeText::lowercased(it->second);
        if (containsAny(port, {"wi-fi", "airport"})) return InterfaceKind::wifi;
        if (containsAny(port, {"ethernet", "lan", "thunderbolt"})) return InterfaceKind::ethernet;
        if (containsAny(port, {"iphone", "cellular"})) return InterfaceKind::cellular;
    }
    for (const auto& [prefix, kind] : profile.prefixes)
        if (name.starts_with(prefix)) return kind;
    return InterfaceKind::other;
}

bool InterfaceSummary::isActive() const
{
    if (!isUp || kind == InterfaceKind::awdl) return false;
    if (!ipv4.empty()) return true;
    return std::any_of(ipv6.begin(), ipv6.end(),
                       [](const std::string& a) { return !UnicodeText::lowercased(a).starts_with("fe80"); });
}

std::vector<InterfaceSummary> InterfaceSummary::visible(const std::vector<InterfaceSummary>& list,
                                                        const std::optional<std::string>& primaryName)
{
    std::vector<InterfaceSummary> kept;
    for (const auto& s : list)
        if (s.isActive() && s.kind != InterfaceKind::loopback) kept.push_back(s);
    std::stable_sort(kept.begin(), kept.end(), [&](const InterfaceSummary& a, const InterfaceSummary& b) {
        if (primaryName) {
            if (a.name == *primaryName) return b.name != *primaryName;
            if (b.name == *primaryName) return false;
        }
        return Collation::localizedStandardLess(a.name, b.name);
    });
    return kept;
}

}  // namespace zentrol

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrol {

struct VPNService {
    std::string name;
    std::string status;  // "Connected", "Disconnected", "Connecting"
    std::optional<std::string> type;  // "IPSec", "PPP/L2TP", "VPN/…"

    bool isConnected() const;

    friend bool operator==(const VPNService&, const VPNService&) = default;
};

// `scutil --nc list`: the enabled ("*") services, in line order.
struct ScutilNCParser {
    static std::vector<VPNService> parse(std::string_view text);
};

}  // namespace zentrol

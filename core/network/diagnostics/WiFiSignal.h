#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zentrol {

struct WiFiSignal {
    // "Excellent", "Good", "Fair" or "Weak".
    static std::string_view quality(int64_t rssi);
};

// Actions on a remote endpoint.
struct NetworkActions {
    // "10.0.0.5:443", "[2001:db8::1]:53"
    static std::string endpointText(std::string_view host, std::optional<uint16_t> port);
    // A web address only for plain host names and addresses on web ports.
    static std::optional<std::string> browserURL(std::string_view host, std::optional<uint16_t> port);
};

}  // namespace zentrol

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zentrol {

// Who may use the local proxy and which destinations a client may reach,
// decided from address text alone: no name is ever resolved.
struct ProxyAccessPolicy {
    // 4 bytes for IPv4, 16 for IPv6, in network order.
    struct Address {
        std::array<uint8_t, 16> bytes{};
        uint8_t size = 0;

        bool isLoopback() const;
        bool isPrivate() const;
        bool isAllZero() const;
        friend bool operator==(const Address&, const Address&) = default;
    };

    // Brackets and an IPv6 zone are dropped; an IPv4-mapped IPv6 address is
    // read as the IPv4 address it carries.
    static std::optional<Address> parseAddress(std::string_view text);

    static bool isAllowedClient(std::string_view address, bool lanAllowed);
    static bool isLoopbackClient(std::string_view address);
    // Whether a destination host names this machine: "localhost" forms (also
    // with trailing dots), loopback and all-zero addresses.
    static bool isLocalTarget(std::string_view host);
    static bool mayReach(std::string_view host, bool clientIsLocal) { return clientIsLocal || !isLocalTarget(host); }
};

}  // namespace zentrol

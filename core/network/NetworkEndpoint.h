#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace zentrol {

// One end of a socket, with the address as the tool printed it: numeric
// IPv4 or IPv6 (possibly with a "%zone"), "*" for any address, or a host name.
struct NetworkEndpoint {
    std::string address;
    std::optional<uint16_t> port;

    // What port text reads as: "*" is a valid end without a port.
    struct PortText {
        enum class Kind { wildcard, port, invalid };
        Kind kind = Kind::invalid;
        uint16_t port = 0;
        friend bool operator==(const PortText&, const PortText&) = default;
    };
    static PortText parsePort(std::string_view text);

    // An endpoint as nettop or lsof prints it: "a.b.c.d.port", "host:port",
    // "v6addr.port", "[v6addr]:port", "*.*", "*:*"; none when unreadable.
    static std::optional<NetworkEndpoint> parse(std::string_view text);

    // "*", "", "0.0.0.0" or "::".
    bool isWildcardAddress() const;
    bool isIPv6() const { return address.find(':') != std::string::npos; }
    // The text before the first "%".
    std::string addressWithoutZone() const;
    bool isLoopback() const;
    // Loopback, link-local and unique-local IPv6, and the private, shared and
    // link-local IPv4 ranges.
    bool isLocalNetwork() const;
    // "10.0.0.5:443", "[fe80::1%en0]:5353", "*:*".
    std::string description() const;

    // Whether an address (compared without its zone, ignoring case) is this
    // machine's own loopback.
    static bool isLoopbackAddress(std::string_view address);
    static bool isWildcardAddress(std::string_view address);

    friend bool operator==(const NetworkEndpoint&, const NetworkEndpoint&) = default;
    // By address in code-point order; equal addresses by port, an absent
    // port counting as 0.
    friend bool operator<(const NetworkEndpoint& a, const NetworkEndpoint& b);
};

struct NetworkEndpointHash {
    size_t operator()(const NetworkEndpoint& e) const;
};

// {"address": …, "port": …}; "port" left out when absent. Decoding throws
// json exceptions, which the decoders of records holding an endpoint catch.
void to_json(nlohmann::json& j, const NetworkEndpoint& e);
void from_json(const nlohmann::json& j, NetworkEndpoint& e);

}  // namespace zentrol

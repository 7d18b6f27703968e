#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/traffic/ProxyAccessPolicy.h"

namespace zentrol {

// A destination host read once, the way the system's resolver will read it,
// before anything judges or reaches it: a request target, a Host field, a
// rule's host and an address the resolver returned all go through here, so
// a list entry and a request spelling the same address compare equal.
struct ProxyHost {
    using Address = ProxyAccessPolicy::Address;

    // A name lower-cased without one trailing dot, or an address in standard
    // notation (IPv4 dotted quad; IPv6 compressed, without brackets, its zone
    // after "%"; an IPv4-mapped address as the IPv4 address it carries).
    std::string text;
    // Set when the host is an address.
    std::optional<Address> address;

    bool isAddress() const { return address.has_value(); }

    // Nothing for text the resolver would cut short or misread: empty, a NUL
    // or another control byte, a ":" in anything but an IPv6 address.
    static std::optional<ProxyHost> read(std::string_view written);

    // An address in every spelling the resolver takes: IPv4 in each form
    // inet_aton accepts (1 to 4 parts, decimal, octal or hexadecimal), IPv6
    // with or without brackets and a zone; an IPv4-mapped one is folded.
    static std::optional<Address> readAddress(std::string_view written);

    // The standard notation of an address (no zone, no brackets).
    static std::string addressText(const Address& address);

    // A byte below 0x20 or DEL: never part of a host, and cut or misread on
    // the way to the resolver.
    static bool holdsControl(std::string_view text);

    friend bool operator==(const ProxyHost&, const ProxyHost&) = default;
};

}  // namespace zentrol

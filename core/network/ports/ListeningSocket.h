#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/EnumRaw.h"

namespace zentrol {

enum class SocketProtocol { tcp, udp };

constexpr std::string_view rawValue(SocketProtocol p) { return p == SocketProtocol::tcp ? "TCP" : "UDP"; }

template <>
struct EnumCases<SocketProtocol> {
    static constexpr std::array all{SocketProtocol::tcp, SocketProtocol::udp};
};

// One socket a process listens on (TCP) or is bound to (UDP).
struct ListeningSocket {
    int32_t pid = 0;
    std::string processName;
    uint16_t port = 0;
    SocketProtocol proto = SocketProtocol::tcp;
    std::string address;  // IPv6 without brackets; "*" for a wildcard bind
    bool isIPv6 = false;

    // "812-TCP-127.0.0.1-5432"
    std::string id() const;
    // "*:3000", "127.0.0.1:5432", "[::1]:8080"
    std::string endpointText() const;
    // "http://localhost:PORT" for TCP; none for UDP.
    std::optional<std::string> browserURL() const;
    bool isLoopback() const;
    // Same process, protocol and port, with the three wildcard spellings as one.
    std::string dedupKey() const;

    // Port, then TCP before UDP, then pid, then address by code points.
    static bool order(const ListeningSocket& a, const ListeningSocket& b);
    // Sorted by `order`, later duplicates (by `dedupKey`) dropped.
    static std::vector<ListeningSocket> deduplicated(std::vector<ListeningSocket> sockets);

    friend bool operator==(const ListeningSocket&, const ListeningSocket&) = default;
};

struct ListeningSocketHash {
    size_t operator()(const ListeningSocket& s) const;
};

// Reads a port out of loosely typed text: "3000", ":5432", "port 8080",
// "localhost:3000". Of several numbers the last wins; text that mixes words
// and numbers must say "port", ":" or "localhost".
struct PortQuery {
    static std::optional<uint16_t> parse(std::string_view text);
};

struct PortIndex {
    static std::vector<ListeningSocket> sockets(uint16_t port, const std::vector<ListeningSocket>& list);
    // The Ports view's search: a named port, else a port prefix, else the
    // process name ignoring case and diacritics.
    static std::vector<ListeningSocket> search(std::string_view query, const std::vector<ListeningSocket>& list);
};

}  // namespace zentrol

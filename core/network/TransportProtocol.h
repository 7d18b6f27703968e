#pragma once

#include <array>
#include <compare>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/common/EnumRaw.h"
#include "core/network/NetworkEndpoint.h"

namespace zentrol {

// The transport protocol of one socket.
enum class TransportProtocol { tcp, udp, quic, other };

constexpr std::string_view rawValue(TransportProtocol p)
{
    switch (p) {
    case TransportProtocol::tcp: return "tcp";
    case TransportProtocol::udp: return "udp";
    case TransportProtocol::quic: return "quic";
    case TransportProtocol::other: return "other";
    }
    return "other";
}

template <>
struct EnumCases<TransportProtocol> {
    static constexpr std::array all{TransportProtocol::tcp, TransportProtocol::udp, TransportProtocol::quic,
                                    TransportProtocol::other};
};

constexpr std::string_view title(TransportProtocol p)
{
    switch (p) {
    case TransportProtocol::tcp: return "TCP";
    case TransportProtocol::udp: return "UDP";
    case TransportProtocol::quic: return "QUIC";
    case TransportProtocol::other: return "Other";
    }
    return "Other";
}

// Ordered by raw value as text: other < quic < tcp < udp.
struct TransportProtocolOrder {
    bool operator()(TransportProtocol a, TransportProtocol b) const { return rawValue(a) < rawValue(b); }
};

// The protocol column of a socket listing ("TCP", "tcp4", "UDP", "udp6"):
// only the start of the lower-cased text counts.
TransportProtocol transportProtocolFromToken(std::string_view token);

// UDP to or from port 443 with a remote end is QUIC; nothing else changes.
TransportProtocol refined(TransportProtocol p, const NetworkEndpoint& local, const std::optional<NetworkEndpoint>& remote);

// Stored as its raw value; reading anything else throws json::type_error,
// which decoders of records holding a protocol catch.
void to_json(nlohmann::json& j, TransportProtocol p);
void from_json(const nlohmann::json& j, TransportProtocol& p);

}  // namespace zentrol

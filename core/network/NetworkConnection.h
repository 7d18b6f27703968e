#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/EnumRaw.h"
#include "core/network/NetworkEndpoint.h"
#include "core/system/TransportProtocol.h"

namespace zentrol {

enum class ConnectionState {
    established, listen, synSent, synReceived, finWait1, finWait2, closeWait, closing, lastAck, timeWait, closed, none
};

constexpr std::string_view rawValue(ConnectionState value)
{
    constexpr std::array<std::string_view, 12> names{"established", "listen",    "synSent", "synReceived",
                                                     "finWait1",    "finWait2",  "closeWait", "closing",
                                                     "lastAck",     "timeWait",  "closed",  "none"};
    return names[static_cast<size_t>(value)];
}

template <>
struct EnumCases<ConnectionState> {
    static constexpr std::array all{ConnectionState::established, ConnectionState::listen,
                                    ConnectionState::synSent,     ConnectionState::synReceived,
                                    ConnectionState::finWait1,    ConnectionState::finWait2,
                                    ConnectionState::closeWait,   ConnectionState::closing,
                                    ConnectionState::lastAck,     ConnectionState::timeWait,
                                    ConnectionState::closed,      ConnectionState::none};
};

// One socket as read from nettop or lsof.
struct NetworkConnection {
    int32_t pid = 0;
    std::string processName;
    TransportProtocol proto = TransportProtocol::tcp;
    int ipVersion = 4;
    NetworkEndpoint local;
    std::optional<NetworkEndpoint> remote;
    ConnectionState state = ConnectionState::none;
    std::optional<std::string> interface;
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;
    std::optional<double> rttMs;

    friend bool operator==(const NetworkConnection&, const NetworkConnection&) = default;
};

}  // namespace zentrol

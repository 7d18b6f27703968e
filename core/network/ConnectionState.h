#pragma once

#include <array>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/common/EnumRaw.h"

namespace zentrol {

// The TCP state of a socket; `none` when the tool gave none or one we do
// not know.
enum class ConnectionState {
    established, listen, synSent, synReceived, finWait1, finWait2, closeWait, closing, lastAck, timeWait, closed, none
};

constexpr std::string_view rawValue(ConnectionState s)
{
    switch (s) {
    case ConnectionState::established: return "established";
    case ConnectionState::listen: return "listen";
    case ConnectionState::synSent: return "synSent";
    case ConnectionState::synReceived: return "synReceived";
    case ConnectionState::finWait1: return "finWait1";
    case ConnectionState::finWait2: return "finWait2";
    case ConnectionState::closeWait: return "closeWait";
    case ConnectionState::closing: return "closing";
    case ConnectionState::lastAck: return "lastAck";
    case ConnectionState::timeWait: return "timeWait";
    case ConnectionState::closed: return "closed";
    case ConnectionState::none: return "none";
    }
    return "none";
}

template <>
struct EnumCases<ConnectionState> {
    static constexpr std::array all{ConnectionState::established, ConnectionState::listen,    ConnectionState::synSent,
                                    ConnectionState::synReceived, ConnectionState::finWait1,  ConnectionState::finWait2,
                                    ConnectionState::closeWait,   ConnectionState::closing,   ConnectionState::lastAck,
                                    ConnectionState::timeWait,    ConnectionState::closed,    ConnectionState::none};
};

std::string_view title(ConnectionState s);

// From FIN wait 1 through closed.
constexpr bool isClosing(ConnectionState s)
{
    return s >= ConnectionState::finWait1 && s <= ConnectionState::closed;
}

// "ESTABLISHED", "SYN_SENT", "FinWait1", "Close Wait": lower-cased, with
// everything but letters and digits dropped, then looked up.
ConnectionState parseConnectionState(std::optional<std::string_view> word);

void to_json(nlohmann::json& j, ConnectionState s);
void from_json(const nlohmann::json& j, ConnectionState& s);

}  // namespace zentrol

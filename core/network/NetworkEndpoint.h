#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zentrol {

// One end of a socket.
struct NetworkEndpoint {
    std::string address;
    std::optional<uint16_t> port;

    friend bool operator==(const NetworkEndpoint&, const NetworkEndpoint&) = default;
};

}  // namespace zentrol

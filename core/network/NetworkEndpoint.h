#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zentrol {

// One end of a socket as a tool printed it.
struct NetworkEndpoint {
    std::string address;           // no IPv6 brackets; may carry a "%zone"; "*" for any
    std::optional<uint16_t> port;  // absent when the tool printed none or "*"

    friend bool operator==(const NetworkEndpoint&, const NetworkEndpoint&) = default;
};

}  // namespace zentrol

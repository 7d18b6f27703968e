#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/network/NetworkConnection.h"

namespace zentrol {

// Which local process owns the client end of a proxied connection: the
// socket whose local port is the client's and whose peer is the proxy's
// port on a loopback address.
struct ProxyClientResolver {
    static std::optional<int32_t> pid(uint16_t clientPort, uint16_t proxyPort,
                                      const std::vector<NetworkConnection>& connections, int32_t excludingPID);
};

}  // namespace zentrol

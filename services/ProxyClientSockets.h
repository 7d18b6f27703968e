#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/network/NetworkConnection.h"

namespace zentrol {

class SocketOwnerIndex;

// The client end of one connection to the proxy, as the kernel has it.
struct ProxyClientSocket {
    uint16_t clientPort = 0;
    uint64_t inode = 0;  // the socket's own: another connection on the same port has another
    // One connection per process holding the socket (lsof's form), with its
    // command name; none when no holder could be found.
    std::vector<NetworkConnection> holders;

    friend bool operator==(const ProxyClientSocket&, const ProxyClientSocket&) = default;
};

// Finds the client sockets of connections to the proxy on this machine's
// loopback: each by its two ends, asked of the kernel directly (no walk of
// its socket table, no program started), the holders from the socket owner
// index. A client port whose socket is gone (the connection closed) is left
// out.
struct ProxyClientSockets {
    static std::vector<ProxyClientSocket> read(uint16_t proxyPort, const std::vector<uint16_t>& clientPorts,
                                               SocketOwnerIndex& owners, const std::string& procRoot = "/proc");
};

}  // namespace zentrol

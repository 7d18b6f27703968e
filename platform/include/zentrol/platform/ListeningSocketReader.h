#pragma once

#include <string>
#include <vector>

#include "core/network/ports/ListeningSocket.h"
#include "zentrol/platform/InetSocketReader.h"

namespace zentrol {

// The listening sockets of every process we may inspect, each named by its
// process, in the canonical order without duplicates.
struct ListeningSocketReader {
    static std::vector<ListeningSocket> read(bool includeUDP, const std::string& procRoot = "/proc");

    // One socket per holding process; sockets without a visible holder are
    // left out. A dual-stack IPv6 wildcard (not v6-only) reads as "*": it
    // takes IPv4 peers too.
    static std::vector<ListeningSocket> build(const std::vector<InetSocket>& sockets, const SocketOwners& owners,
                                              const std::string& procRoot);
};

}  // namespace zentrol

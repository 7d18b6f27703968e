#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/network/ports/ListeningSocket.h"
#include "platform/linux/InetSocketReader.h"

namespace zentrol {

// The listening sockets of every process we may inspect, each named by its
// process, in the canonical order without duplicates.
struct ListeningSocketReader {
    static std::vector<ListeningSocket> read(bool includeUDP, const std::string& procRoot = "/proc");

    // One socket per holding process; sockets without a visible holder are
    // left out.
    static std::vector<ListeningSocket> build(const std::vector<InetSocket>& sockets, const SocketOwners& owners,
                                              const std::string& procRoot);

    // The listening sockets among one process's open files, carrying the
    // given pid and name, not deduplicated; UDP ones only when asked for.
    static std::vector<ListeningSocket> ofProcess(int32_t pid, const std::string& name, bool includeUDP,
                                                  const std::string& procRoot = "/proc");
    // Those of several processes (pids of 0 or less skipped), in the
    // canonical order without duplicates.
    static std::vector<ListeningSocket> ofProcesses(const std::vector<std::pair<int32_t, std::string>>& processes,
                                                    bool includeUDP, const std::string& procRoot = "/proc");

    // The local or remote address as shown: "*" for a wildcard ("0.0.0.0",
    // "::" or none), IPv6 without brackets. The socket counts as IPv6 only
    // when it takes IPv6 peers alone: a dual-stack socket counts as IPv4.
    static std::pair<std::string, bool> addressText(const InetSocket& socket, bool local);
};

}  // namespace zentrol

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/process/OpenFileEntry.h"
#include "platform/linux/InetSocketReader.h"
#include "zentrol/platform/OpenFileListing.h"

namespace zentrol {

// A process's open descriptors from the /proc/PID/fd links.
struct OpenFileReader {
    // How many entries the inspector lists.
    static constexpr size_t inspectorLimit = 400;

    using Listing = OpenFileListing;

    // The process's descriptor numbers, ascending; empty when they can't be read.
    static std::vector<int32_t> descriptors(int32_t pid, const std::string& procRoot = "/proc");
    // How many descriptors the process holds; none when that can't be read.
    static std::optional<int> openFileCount(int32_t pid, const std::string& procRoot = "/proc");
    // The first `limit` descriptors described and sorted, with the total;
    // none when the list is empty or unreadable. Only the described
    // descriptors are looked at.
    static std::optional<Listing> openFiles(int32_t pid, size_t limit, const std::string& procRoot = "/proc");
    // "TCP 127.0.0.1:8080 (listening)", "TCP 10.0.0.5:52311 → 1.2.3.4:443",
    // "UDP *:5353", or "socket (local)" for a socket that is no TCP or UDP
    // one; none when the descriptor is no longer open.
    static std::optional<std::string> socketDescription(int32_t pid, int32_t fd, const std::string& procRoot = "/proc");
    // The text of one socket of the machine's tables.
    static std::string describe(const InetSocket& socket);
};

}  // namespace zentrol

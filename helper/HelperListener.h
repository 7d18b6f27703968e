#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/common/Expected.h"

namespace zentrol {

// The daemon's listening socket: the one systemd hands over when it starts
// the daemon for its socket unit, or one the daemon binds itself.
struct HelperListener {
    // The socket passed in LISTEN_FDS, or nothing when the daemon was started
    // directly. A failure sentence when what was passed is not one listening
    // Unix stream socket.
    static Expected<std::optional<int>, std::string> inherited();

    // Binds and listens at `path` with mode 0660 and the given group, making
    // its folder (0755) when missing. A stale socket file is replaced; one
    // that another helper still answers on is not.
    static Expected<int, std::string> bind(const std::string& path, std::optional<uint32_t> groupID);
};

}  // namespace zentrol

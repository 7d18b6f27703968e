#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/Expected.h"

namespace zentrol {

// Who is at the other end of a connected Unix socket, as the kernel recorded
// it when the connection was made (SO_PEERCRED).
struct PeerCredentials {
    int32_t pid = 0;
    uint32_t uid = 0;
    uint32_t gid = 0;

    friend bool operator==(const PeerCredentials&, const PeerCredentials&) = default;
};

// What a peer must be: a process running exactly `executable` (its
// /proc/PID/exe, which a deleted or replaced file no longer matches) for a
// user who is `uid` or belongs to `groupID`.
struct PeerRequirement {
    std::string executable;
    std::optional<uint32_t> uid;
    std::optional<uint32_t> groupID;
    std::string procRoot = "/proc";
};

enum class PeerRefusal { noCredentials, wrongUser, wrongExecutable };

struct PeerCheck {
    static std::optional<PeerCredentials> credentials(int socketFD);
    static Expected<void, PeerRefusal> check(int socketFD, const PeerRequirement& requirement);
    static Expected<void, PeerRefusal> check(const PeerCredentials& peer, const PeerRequirement& requirement);

    // The primary group of the user's password entry, or a group that lists
    // the user as a member.
    static bool userInGroup(uint32_t uid, uint32_t groupID);
    static std::optional<uint32_t> groupID(std::string_view name);
    // The path as /proc/PID/exe would show it: symbolic links resolved.
    static std::string canonicalExecutable(const std::string& path);
};

}  // namespace zentrol

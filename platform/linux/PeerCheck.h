#pragma once

#include <cstdint>
#include <optional>
#include <span>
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
    // The process must be sealed against its own user: not dumpable (so no
    // other process of that user may write into its memory or trace it),
    // and running only code from files that root owns and nobody else may
    // write, as those files hold it: no anonymous executable memory and no
    // code page written since it was mapped.
    bool sealed = false;
};

// `foreignSocket`: the sender does not hold its end of the connection as a
// descriptor it opened itself (close-on-exec): it got it from a process that
// then ran another program, or it is not the connection's process at all.
// `extraCode`: its environment has the loader or the toolkit load code of
// the user's choosing into it. `traced`: a debugger holds one of its threads.
// `dumpable`: its user's other processes may write into it. `foreignCode`:
// it runs code that is not a system file's, or a file's code changed.
enum class PeerRefusal { noCredentials, wrongUser, wrongExecutable, foreignSocket, extraCode, traced, dumpable, foreignCode };

// One chunk of bytes read from a connection whose messages the kernel stamps
// with their sender. A read never joins bytes of two senders.
struct ReceivedChunk {
    size_t bytes = 0;                       // 0: the peer closed its end
    std::optional<PeerCredentials> sender;  // who wrote them, as the kernel saw it
    bool carriedDescriptors = false;        // descriptors came along (and were closed)
};

struct PeerCheck {
    // The connector, as recorded when the connection was made.
    static std::optional<PeerCredentials> credentials(int socketFD);
    static Expected<void, PeerRefusal> check(int socketFD, const PeerRequirement& requirement);
    static Expected<void, PeerRefusal> check(const PeerCredentials& peer, const PeerRequirement& requirement);

    // Has the kernel stamp every message received on the socket with the
    // process that sent it (SO_PASSCRED). Set on a listening socket, the
    // connections it accepts are stamped from their first byte.
    static bool stampSenders(int socketFD);
    // One read that does not wait; the error number on failure (EAGAIN when
    // nothing is waiting).
    static Expected<ReceivedChunk, int> receive(int socketFD, std::span<uint8_t> into);
    // The inode of the other end of a connected Unix socket (sock_diag).
    static std::optional<uint64_t> peerSocketInode(int socketFD);
    // Whether the sender of a chunk may be answered: the right user, running
    // the required program, holding the far end of this connection
    // (`peerInode`) as a descriptor it opened itself, started without
    // anything in its environment that loads other code into it, traced
    // by nobody, and sealed when the requirement says so. The process is held
    // through a pidfd while it is looked at, and its start time must not
    // change meanwhile, so a pid that is reused or a program that is swapped
    // for another during the look is caught.
    static Expected<void, PeerRefusal> checkSender(const PeerCredentials& sender, uint64_t peerInode,
                                                   const PeerRequirement& requirement);
    // Whether the process holds the socket of this inode in a descriptor
    // marked close-on-exec; false when its descriptors can't be read.
    static bool holdsOwnDescriptor(int32_t pid, uint64_t socketInode, const std::string& procRoot = "/proc");
    // The first variable of a /proc/PID/environ text (NUL-separated) that has
    // the dynamic loader or Qt load code from where it says; empty when none.
    static std::string extraCodeVariable(std::string_view environment);
    // Whether a thread of the process is traced; none when its threads can't
    // be read.
    static std::optional<bool> traced(int32_t pid, const std::string& procRoot = "/proc");
    // Whether processes of the process's own user may read and write its
    // memory: the kernel gives the /proc files of one that is not dumpable
    // to root. None when it can't be looked at. A root process never
    // counts as dumpable: root reaches any process's memory anyway.
    static std::optional<bool> dumpable(int32_t pid, const std::string& procRoot = "/proc");
    // The first executable mapping of the process that is not a system
    // file's code as the file holds it (see PeerRequirement::sealed), as
    // its /proc/PID/smaps line; empty when there is none, and the reason
    // when its mappings can't be read.
    static std::string foreignCode(int32_t pid, const std::string& procRoot = "/proc");

    // The primary group of the user's password entry, or a group that lists
    // the user as a member.
    static bool userInGroup(uint32_t uid, uint32_t groupID);
    static std::optional<uint32_t> groupID(std::string_view name);
    // The path as /proc/PID/exe would show it: symbolic links resolved.
    static std::string canonicalExecutable(const std::string& path);
    // Whether anyone but root may change what the path holds, as an
    // installed system program is kept from them: the file (links
    // resolved) and every folder above it up to / must be owned by root
    // and writable by nobody else; a sticky folder such as /tmp may be, as
    // no one else may move or remove root's entries in it. The first path
    // that fails, empty when none does. `owner` is one more owner allowed,
    // for tests of what comes after this rule.
    static std::string changeableByOthers(const std::string& path, uint32_t owner = 0);
};

}  // namespace zentrol

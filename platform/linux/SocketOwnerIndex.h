#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/common/Clock.h"

namespace zentrol {

// Which processes hold which sockets, kept between look-ups, so a socket's
// holders are looked for once. An unknown socket is looked for first among
// the processes that held sockets before and the processes that appeared
// lately, those with the fewest descriptors and the newest first (their
// /proc/PID/fd alone), and through every process's open files
// only when those don't hold it, at most every `fullScanSeconds`: a program
// that opens a connection a second costs one folder read, not a pass over
// every process. What was found of sockets nobody asked about for a while
// is dropped. Safe to use from several threads.
class SocketOwnerIndex {
public:
    static constexpr double defaultFullScanSeconds = 5;
    // A process counts as new for this long after it was first listed.
    static constexpr double recentSeconds = 10;
    // A socket nobody asked about for this long is forgotten.
    static constexpr double keepSeconds = 60;

    explicit SocketOwnerIndex(const Clock& clock, std::string procRoot = "/proc",
                              double fullScanSeconds = defaultFullScanSeconds);
    // This machine's, on the system clock.
    static SocketOwnerIndex& shared();

    // The holders of each socket that has any (pids in ascending order); a
    // socket whose holders can't be found now is left out.
    std::unordered_map<uint64_t, std::vector<int32_t>> owners(const std::vector<uint64_t>& inodes);
    // Look for this socket's holders again at the next look-up (the one
    // known has gone).
    void forget(uint64_t inode);
    // Notes the processes running now, so one that starts after counts as
    // new: the first look-up for its socket then reads its open files alone,
    // not every process's. For a caller whose first sockets will mostly be
    // those of programs not started yet (a proxy about to listen).
    void notePresent();

    // Passes over every process, and processes whose open files were read,
    // so far: for tests and benchmarks.
    int fullScans() const;
    int processScans() const;

private:
    struct Entry {
        std::vector<int32_t> pids;
        uint64_t askedNs = 0;  // or when it was found, until asked about
        bool asked = false;
    };
    // Reads one process's sockets into the index; whether it has any.
    bool scan(int32_t pid, uint64_t now);
    // How many descriptors a process holds, from a listing of its folder.
    size_t descriptorCount(int32_t pid) const;
    // A process as listed: its pid, and the inode of its folder in the
    // listing, which the kernel makes anew for each process, so a pid taken
    // by another process since the last listing shows as another inode.
    struct Listed {
        int32_t pid = 0;
        uint64_t entry = 0;
    };
    std::vector<Listed> listPIDs() const;
    // Takes a listing of the processes, keeping when each was first listed;
    // whether it is the first listing (all of it counts as old).
    bool relist(const std::vector<Listed>& listed, uint64_t now);
    void prune(uint64_t now);

    const Clock& clock_;
    std::string procRoot_;
    double fullScanSeconds_;
    mutable std::mutex mutex_;
    std::unordered_map<uint64_t, Entry> entries_;
    // Every process listed so far, with when it was first listed.
    struct FirstListed {
        uint64_t ns = 0;
        uint64_t entry = 0;
    };
    std::unordered_map<int32_t, FirstListed> firstListed_;
    // Sockets a pass over every process missed, and when.
    std::unordered_map<uint64_t, uint64_t> missedNs_;
    std::optional<uint64_t> lastFullScanNs_;
    uint64_t lastPruneNs_ = 0;
    int fullScans_ = 0;
    int processScans_ = 0;
};

}  // namespace zentrol

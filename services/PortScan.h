#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/common/Expected.h"
#include "core/network/ports/DevServerKind.h"
#include "core/network/ports/ListeningSocket.h"
#include "core/process/ProcessRow.h"
#include "zentrol/platform/LiveProcessIdentity.h"

namespace zentrol {

// What one scan of the user's listeners and development servers found, with
// the identity of every process it names, read while it was scanned: a later
// Stop acts on that identity, never on whatever holds the pid by then.
struct PortScanResult {
    std::vector<ListeningSocket> sockets;
    std::vector<DevProcess> devProcesses;
    std::map<int32_t, LiveProcessIdentity> identities;

    friend bool operator==(const PortScanResult&, const PortScanResult&) = default;
};

struct PortScan {
    // Opens only the sockets of `uid`'s own processes (pid above 0); finds
    // development servers among all rows. Blocking: call off the GUI thread.
    static PortScanResult run(const std::vector<ProcessRow>& rows, uint32_t uid, bool includeUDP,
                              const std::string& procRoot = "/proc");
};

// Numbers overlapping runs (scans, loads) so that the result of an older run
// never replaces that of a newer one, whatever order they finish in.
class RunGenerations {
public:
    uint64_t begin() { return ++started_; }
    // True when the run's result should be published: it is newer than the
    // last published one.
    bool accept(uint64_t generation)
    {
        if (generation <= published_) return false;
        published_ = generation;
        return true;
    }
    // A run is in flight whose result would still be published.
    bool busy() const { return published_ < started_; }
    uint64_t started() const { return started_; }

private:
    uint64_t started_ = 0;
    uint64_t published_ = 0;
};

// A process the user asked to stop, with the identity seen when it was listed.
struct StopTarget {
    int32_t pid = 0;
    std::string name;
    std::optional<LiveProcessIdentity> identity;
};

struct ProcessStop {
    // SIGTERM, only when the pid still names the listed process. Refused
    // without a start time recorded at listing, for pids of 1 or less and for
    // this program itself. Fails with the sentence to show.
    static Expected<void, std::string> terminate(const StopTarget& target, int32_t ownPID);
};

}  // namespace zentrol

namespace zentrol {

// Stopping a set of idle development servers together.
struct IdleStopOutcome {
    uint64_t freedBytes = 0;
    std::vector<uint16_t> ports;        // released, distinct, ascending
    std::vector<std::string> notStopped;  // "name" or "name: reason"
    std::string resultText() const;       // "Freed 1.2 GB and ports 3000, 5173"
};

struct IdleStop {
    // SIGTERM to each server whose pid still names the process recorded when
    // it was listed, owned by `uid` and still looking like a development
    // server; the others are named in `notStopped`.
    static IdleStopOutcome run(const std::vector<DevProcess>& servers,
                               const std::map<int32_t, LiveProcessIdentity>& recorded, uint32_t uid, int32_t ownPID,
                               const std::string& procRoot = "/proc");
};

}  // namespace zentrol

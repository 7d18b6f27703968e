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
    std::vector<std::string> notStopped;  // "name" when skipped, "name: reason" when the signal failed
    std::string resultText() const;       // "Freed 1.2 GB and ports 3000, 5173"
};

struct IdleStop {
    // SIGTERM to each server whose pid still names the process recorded when
    // it was listed, owned by `uid`, allowed by the process-safety rules and
    // still looking like a development server. The others are skipped and
    // named in `notStopped`; a server whose signal fails is named with why.
    static IdleStopOutcome run(const std::vector<DevProcess>& servers,
                               const std::map<int32_t, LiveProcessIdentity>& recorded, uint32_t uid, int32_t ownPID,
                               const std::string& procRoot = "/proc");
};

}  // namespace zentrol

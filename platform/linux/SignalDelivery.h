#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/common/Date.h"
#include "core/common/Expected.h"
#include "core/process/ProcessSignal.h"
#include "core/process/SignalReception.h"
#include "zentrol/platform/LiveProcessIdentity.h"

namespace zentrol {

// The process a signal is meant for, as the user saw it. The start time is
// required; the name and the user are compared when given.
struct SignalTarget {
    int32_t pid = 0;
    std::optional<Date> startTime;
    std::optional<std::string> name;
    std::optional<uint32_t> uid;

    // All four facts of an identity read when the process was picked.
    static SignalTarget of(int32_t pid, const LiveProcessIdentity& identity)
    {
        return {pid, identity.startTime, identity.name, identity.uid};
    }
};

// The one way the program signals a process. Each succeeds when the signal
// was delivered, else fails with the sentence to show: "Refusing to signal pid "
// and the pid for a pid below 1, "The process no longer exists.",
// "Permission denied. The process belongs to another user or is protected by
// the system.", or the system's own description of the error. Signals are
// named (<signal.h>), never numbered as on a Mac. Blocking, stateless, any thread.

// No identity check: for callers that made their own, or need none.
Expected<void, std::string> sendSignal(int signal, int32_t pid);

// Pins the process with a pidfd, re-reads its identity and refuses as
// ProcessSafety::identityRefusal does when it is not the process the target
// describes (a different name or user counts as a reused pid), then signals
// through the pidfd, so the pid can't be reused between check and signal.
// A signal that ends the process by its disposition reaches a stopped one
// too: it is continued after the signal, as service managers do, or the
// signal would wait until someone resumed it. One it catches or ignores
// leaves it stopped, and so does a tracer's hold: a traced process takes the
// signal only once its tracer lets it go, which SIGCONT doesn't change.
Expected<void, std::string> sendSignal(int signal, const SignalTarget& target);

// Whether the signal ends a process that doesn't handle it (the kernel's
// default for all but SIGCONT, SIGCHLD, SIGURG, SIGWINCH and the stops).
bool endsProcess(int signal);

// How the process under the pid would take `signal` now: its state, its
// tracer (any thread's) and its disposition of the signal, from its stat
// and status (a live thread's, for a process whose main thread exited).
// None when the pid names no process that can be read.
std::optional<SignalReception> signalReception(int32_t pid, int signal, const std::string& procRoot = "/proc");

// Whether the process under the pid waits stopped now (by a signal, or in
// its tracer's hold), from its stat alone (a live thread's, for a process
// whose main thread exited); none when the pid names no process.
std::optional<bool> isStopped(int32_t pid, const std::string& procRoot = "/proc");

// SIGCONT to the target when it is stopped (SIGSTOP, or a terminal's stop),
// through the same identity check, so that a request to end it that waits
// for it to run (a window asked to close) is answered; nothing for a target
// that runs.
Expected<void, std::string> continueIfStopped(const SignalTarget& target);

// A signal the user picked by name; refused when this system lacks it.
Expected<void, std::string> sendSignal(ProcessSignal signal, const SignalTarget& target);

}  // namespace zentrol

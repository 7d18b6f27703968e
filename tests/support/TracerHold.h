#pragma once

#include <sys/types.h>

#include <cstdint>

namespace zentrol::test {

// A tracer holding another process as a debugger does: a child of this test
// that seizes the process (PTRACE_SEIZE) and stops it in the tracer's hold
// (PTRACE_INTERRUPT), state 't', until let go. Signals sent meanwhile wait
// for it. Killed when the value goes, which lets the process go too.
class TracerHold {
public:
    explicit TracerHold(pid_t tracee);
    ~TracerHold();
    TracerHold(const TracerHold&) = delete;
    TracerHold& operator=(const TracerHold&) = delete;

    // Whether it seized the process and holds it stopped (false where this
    // machine lets no process trace another, or the process went first).
    bool holds() const { return holds_; }
    pid_t pid() const { return pid_; }
    // Detaches, injecting nothing: the process goes on with what waits for
    // it. True once the tracer has let go and ended.
    bool letGo();

private:
    void end();
    pid_t pid_ = -1;
    int command_ = -1;
    bool holds_ = false;
};

// The signals waiting for a process (its shared and own pending sets, as
// /proc/PID/status shows them), bit N-1 for signal N; 0 when unreadable.
uint64_t pendingSignals(pid_t pid);
inline bool isPending(pid_t pid, int signal) { return (pendingSignals(pid) >> (signal - 1)) & 1; }

}  // namespace zentrol::test

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/common/Date.h"

namespace zentrol {

// What proves that a pid still names the process that was chosen: read when
// the process is picked, read again right before anything is sent to it.
struct LiveProcessIdentity {
    std::optional<Date> startTime;  // to the microsecond, the same in every run
    std::string name;               // the kernel's command name
    // Absent when the executable link can't be read; one whose main thread
    // has exited is read through a live thread.
    std::optional<std::string> path;
    uint32_t uid = 0;  // effective user
    // It runs the kernel's own code, no program: a kernel thread.
    bool kernelThread = false;

    // None for a pid below 1, one that names no process, and one whose
    // process has ended (a zombie not yet reaped, or one on its way out):
    // nothing is asked of it any more. Reads only the kernel's files, keeps
    // no state: safe on any thread.
    static std::optional<LiveProcessIdentity> read(int32_t pid, const std::string& procRoot = "/proc");
    // Whether the pid names a process that has ended but is not yet reaped.
    static bool hasEnded(int32_t pid, const std::string& procRoot = "/proc");

    // Exact: equal start times (no tolerance), names, paths and users.
    friend bool operator==(const LiveProcessIdentity&, const LiveProcessIdentity&) = default;
};

}  // namespace zentrol

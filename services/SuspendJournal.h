#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "core/common/Date.h"
#include "core/common/Expected.h"
#include "core/process/SuspendLedger.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

// The paused processes, kept in the settings domain under
// "zentrol.suspendedProcesses" so that a crash never leaves one frozen: each
// entry is a pid with its process's start time, and the next launch resumes
// those whose pid still names the same process. Used on the GUI thread with
// the monitor's set of paused pids.
class SuspendJournal {
public:
    explicit SuspendJournal(SettingsStore& store) : store_(store) {}

    // The start time the journal keeps for a live process, in seconds since 1970.
    static std::optional<double> startTime(int32_t pid);

    // Stores the set (each pid with its process's start time; pids without
    // one are left out), or removes the key when the set is empty.
    void save(const std::set<int32_t>& paused);

    // At launch: SIGCONT to every journalled pid (2 and above) that still
    // names the process it was written for; the key is removed once acted on.
    // The number of processes resumed.
    int resumeJournaled();

    // Pauses a process that the caller's safety rules allowed. The journal
    // holds it before SIGSTOP is sent, and loses it again when the signal
    // fails, so a crash in between leaves nothing frozen unrecorded. Refused
    // when no start time can be read (it could never be resumed safely) or,
    // when `seenStart` is given, when the pid now names another process.
    // On success the pid joins `paused`; a failure carries the sentence to show.
    Expected<void, std::string> pause(int32_t pid, std::set<int32_t>& paused, std::optional<Date> seenStart = {});

    // SIGCONT; on success the pid leaves `paused` and the journal. The pid
    // need not be in the set.
    Expected<void, std::string> resume(int32_t pid, std::set<int32_t>& paused);

    // SIGCONT to every paused pid, failures ignored; the set empties and the
    // key is removed.
    void resumeAll(std::set<int32_t>& paused);

private:
    void save(const std::set<int32_t>& paused, const SuspendLedger::StartTimeOf& startTimeOf);

    SettingsStore& store_;
};

}  // namespace zentrol

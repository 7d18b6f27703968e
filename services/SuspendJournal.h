#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/common/Date.h"
#include "core/common/Expected.h"
#include "core/process/SuspendLedger.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

// The processes this app paused: each pid with the start time of the process
// it paused, so a pid that later names another process is never taken for it.
using PausedProcesses = std::map<int32_t, Date>;

// The paused processes, kept in the settings domain under
// "zentrol.suspendedProcesses" so that a crash never leaves one frozen: each
// entry is a pid with its process's start time, and the next launch resumes
// those whose pid still names the same process. Every signal goes through
// the identity check of SignalTarget: the start time kept here, never one
// read afresh. Used on the GUI thread with the monitor's paused processes.
class SuspendJournal {
public:
    explicit SuspendJournal(SettingsStore& store) : store_(store) {}

    // The start time the journal keeps for a live process, in seconds since 1970.
    static std::optional<double> startTime(int32_t pid);

    // Stores every entry as it is (no start time is read again), or removes
    // the key when there is none.
    void save(const PausedProcesses& paused);

    // At launch: SIGCONT to every journalled pid (2 and above) that still
    // names the process it was written for; the key is removed once acted on.
    // A stored value that can't be read in full is first copied to a key of
    // its own (see `damage`). The number of processes resumed.
    int resumeJournaled();
    // The sentence for a stored list that could not be read in full.
    const std::optional<std::string>& damage() const { return damage_; }

    // Pauses a process that the caller's safety rules allowed. The journal
    // holds it before SIGSTOP is sent, and loses it again when the signal
    // fails, so a crash in between leaves nothing frozen unrecorded. Refused
    // when no start time can be read (it could never be resumed safely) or,
    // when `seenStart` is given, when the pid now names another process.
    // On success the pid joins `paused` with its start time; a failure
    // carries the sentence to show.
    Expected<void, std::string> pause(int32_t pid, PausedProcesses& paused, std::optional<Date> seenStart = {});

    // SIGCONT to the process the app paused under this pid, or, for a pid it
    // never paused, to the process the caller saw (`seenStart`); refused
    // without either start time. A paused entry whose process has gone (its
    // pid ended or names another process now) leaves `paused` and the
    // journal, and the refusal is returned. On success the pid leaves both.
    Expected<void, std::string> resume(int32_t pid, PausedProcesses& paused, std::optional<Date> seenStart = {});

    // One process Resume All could not resume, with the sentence saying why.
    struct ResumeFailure {
        int32_t pid = 0;
        std::string message;
        friend bool operator==(const ResumeFailure&, const ResumeFailure&) = default;
    };

    // SIGCONT to every paused process that is still the one paused (pid and
    // start time checked before each signal); the others are not signalled
    // and come back as failures. The set empties and the key is removed.
    [[nodiscard]] std::vector<ResumeFailure> resumeAll(PausedProcesses& paused);

    // The entries whose pid is still in `running` with the same start time
    // (within the identity tolerance); true when any was dropped.
    static bool keepRunning(PausedProcesses& paused, const std::map<int32_t, std::optional<Date>>& running);

private:
    SettingsStore& store_;
    std::optional<std::string> damage_;
};

}  // namespace zentrol

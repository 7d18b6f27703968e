#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/SettingsKeys.h"

namespace zentrol {

// One process the app paused, with its start time in seconds since 1970.
struct SuspendLedgerEntry {
    int32_t pid = 0;
    double startTime = 0;

    friend bool operator==(const SuspendLedgerEntry&, const SuspendLedgerEntry&) = default;
};

// The processes the app paused, kept in the settings domain so that a crash
// never leaves them stopped: at the next launch each one that is still the
// same process is resumed. Reading and writing the store and sending the
// signals belong to the caller; the stored form goes in and out as bytes.
struct SuspendLedger {
    static constexpr std::string_view defaultsKey = SettingsKeys::suspendedProcesses;

    using StartTimeOf = std::function<std::optional<double>(int32_t pid)>;

    // Entries in ascending pid order; a pid without a start time is left out.
    static std::vector<SuspendLedgerEntry> entries(std::vector<int32_t> pausedPIDs, const StartTimeOf& startTimeOf);

    // Compact JSON, entries by ascending pid. An entry that JSON can't hold
    // (a start time that is not finite) is left out rather than losing the
    // others; absent only when nothing could be written at all.
    static std::optional<std::string> encode(const std::vector<SuspendLedgerEntry>& entries);

    // The stored entries in order. Elements that are not an entry are skipped
    // and the rest kept, so one damaged entry never strands the others.
    static std::vector<SuspendLedgerEntry> decode(const std::optional<std::string>& data);

    // Whether every element of the stored value is an entry (an absent value
    // reads in full too).
    static bool readsInFull(const std::optional<std::string>& data);

    // Pids (2 and above) whose process still started when the entry says.
    static std::vector<int32_t> resumable(const std::vector<SuspendLedgerEntry>& entries, const StartTimeOf& startTimeOf);

    struct Restored {
        int resumed = 0;            // signals that were delivered
        bool removeStored = false;  // the stored ledger has been acted on
    };

    // At launch: sends SIGCONT (through `resume`, true when delivered) to every
    // resumable entry of the stored ledger, and only then says whether the
    // stored value may be removed. A crash before the removal resumes the same
    // processes again next time, which is harmless; removing first is not.
    static Restored restore(const std::optional<std::string>& stored, const StartTimeOf& startTimeOf,
                            const std::function<bool(int32_t pid)>& resume);
};

}  // namespace zentrol

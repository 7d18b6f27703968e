#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/common/Date.h"
#include "core/process/PendingSignal.h"
#include "core/process/ProcessRow.h"
#include "core/process/ProcessSignal.h"

namespace zentrol {

// The process or app group an offer names, fixed when the user is shown the
// offer: a menu opens, a sheet or confirmation appears, a notification is
// posted, a result is listed. Whatever is chosen from it goes to exactly
// this identity; a tick, a re-rank, a regrouping or a replay changing the
// rows beneath never changes it. Acting re-checks the live process against
// the start time kept here and refuses one that has ended or been replaced.
struct ProcessTarget {
    int32_t pid = 0;                // the process, or an app group's main process
    std::optional<Date> startTime;  // as shown; unknown is refused when acting
    std::string name;               // the name the user was shown
    // An app group's other processes, as shown.
    std::vector<PendingSignal::Member> members;
    bool isGUIApp = false;
    // What marks it as the operating system's own, as its row showed it.
    ProcessSafety::Runs runs = ProcessSafety::Runs::program;

    // The one process of a row the user saw.
    static ProcessTarget ofRow(const ProcessRow& row, bool isGUIApp = false);
    // An app group as listed: its main process (else its first row's) with
    // that process's start time from the rows, asking `startOf` only for a
    // main process without a row; every other row with a pid of 1 or more a
    // member. None without a main pid or rows.
    static std::optional<ProcessTarget> ofGroup(std::optional<int32_t> mainPID, const std::string& name,
                                                const std::vector<ProcessRow>& rows,
                                                const std::function<bool(int32_t)>& isGUIApp = {},
                                                const std::function<std::optional<Date>(int32_t)>& startOf = {});

    // The request the confirmation asks about, for exactly this target.
    PendingSignal request(PendingSignal::Kind kind, ProcessSignal signal = ProcessSignal::hangup) const;

    // The identity check's sentence when the live process (none: gone) is no
    // longer the one shown; none when it still is.
    std::optional<std::string> refusal(bool isRunning, std::optional<Date> currentStart) const;

    friend bool operator==(const ProcessTarget&, const ProcessTarget&) = default;
};

}  // namespace zentrol

#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/process/AppGrouping.h"
#include "core/process/ProcessRow.h"

namespace zentrol {

// One line of the top report before it is ranked: a process of its own, or
// one row that stands for an app of several processes.
struct TopCandidate {
    ProcessRow row;
    std::optional<int32_t> pid;  // the process, or the app's main process
    int64_t processCount = 1;

    friend bool operator==(const TopCandidate&, const TopCandidate&) = default;
};

// The command-line tool's reports over readings already taken. Pure.
struct CLIReports {
    // The rows as apps: first every row that belongs to no app, in the
    // grouping's order; then each app, as its only process or as one
    // combined row with its main pid and member count.
    static std::vector<TopCandidate> topCandidates(const std::vector<ProcessRow>& rows,
                                                   const AppGrouping::Profile& profile = AppGrouping::Profile::linuxProfile(),
                                                   const AppGrouping::DesktopApps& desktop = {});
};

}  // namespace zentrol

#include "core/cli/CLIReports.h"

namespace zentrol {

std::vector<TopCandidate> CLIReports::topCandidates(const std::vector<ProcessRow>& rows,
                                                    const AppGrouping::Profile& profile,
                                                    const AppGrouping::DesktopApps& desktop)
{
    const AppGroupingResult grouping = AppGrouping::groups(rows, profile, desktop);
    std::vector<TopCandidate> candidates;
    candidates.reserve(grouping.ungrouped.size() + grouping.groups.size());
    for (const ProcessRow& row : grouping.ungrouped) candidates.push_back({row, row.sample.pid, 1});
    for (const AppGroup& group : grouping.groups) {
        if (group.members.size() == 1) {
            candidates.push_back({group.members.front(), group.members.front().sample.pid, 1});
            continue;
        }
        candidates.push_back({group.combinedRow(), group.mainPID, static_cast<int64_t>(group.members.size())});
    }
    return candidates;
}

}  // namespace zentrol

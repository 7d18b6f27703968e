#include "core/process/ParentChain.h"

#include <algorithm>
#include <unordered_set>

namespace zentrol {

std::vector<std::pair<int32_t, std::string>> ParentChain::ancestors(int32_t pid, const std::vector<ProcessRow>& rows)
{
    PidMap<const ProcessRow*> index;
    index.reserve(rows.size());
    for (const auto& row : rows) index.insert_or_assign(row.sample.pid, &row);
    if (!index.count(pid)) return {};

    std::vector<int32_t> walked;
    std::unordered_set<int32_t> seen;
    int32_t current = pid;
    while (true) {
        walked.push_back(current);
        seen.insert(current);
        const int32_t parent = index.at(current)->sample.ppid;
        if (parent == current || seen.count(parent) || !index.count(parent)) break;
        current = parent;
    }

    std::vector<std::pair<int32_t, std::string>> result;
    result.reserve(walked.size() - 1);
    for (auto it = walked.rbegin(); it + 1 != walked.rend(); ++it) result.emplace_back(*it, index.at(*it)->sample.name);
    return result;
}

}  // namespace zentrol

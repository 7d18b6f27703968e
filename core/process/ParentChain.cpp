#include "core/process/ParentChain.h"

#include <algorithm>
#include <unordered_set>

namespace zentrol {

std::vector<std::pair<int32_t, std::string>> ParentChain::ancestors(int32_t pid, const std::vector<ProcessRow>& rows)
{
    PidMap<const ProcessRow*> index;
    index.reserve(rows.size());
    for (const auto& row : rows) index.insert_or_assign(row.sample.pid, &row);
    return ancestors(pid, [&](int32_t p) -> const ProcessSample* {
        const auto it = index.find(p);
        return it == index.end() ? nullptr : &it->second->sample;
    });
}

std::vector<std::pair<int32_t, std::string>> ParentChain::ancestors(
    int32_t pid, const std::function<const ProcessSample*(int32_t)>& find)
{
    const ProcessSample* current = find(pid);
    if (!current) return {};

    std::vector<const ProcessSample*> walked;
    std::unordered_set<int32_t> seen;
    while (true) {
        walked.push_back(current);
        seen.insert(current->pid);
        const int32_t parent = current->ppid;
        if (parent == current->pid || seen.count(parent)) break;
        const ProcessSample* next = find(parent);
        if (!next) break;
        current = next;
    }

    std::vector<std::pair<int32_t, std::string>> result;
    result.reserve(walked.size() - 1);
    for (auto it = walked.rbegin(); it + 1 != walked.rend(); ++it) result.emplace_back((*it)->pid, (*it)->name);
    return result;
}

}  // namespace zentrol

#include "core/process/BrowserBreakdown.h"

#include <algorithm>

namespace zentrol {

BrowserBreakdown BrowserBreakdown::build(BrowserFamily family, const std::vector<ProcessRow>& members,
                                         const PidMap<std::vector<std::string>>& arguments)
{
    constexpr size_t roleCount = EnumCases<BrowserRole>::all.size();
    std::array<std::vector<const ProcessRow*>, roleCount> byRole;
    for (const auto& row : members) {
        std::optional<std::vector<std::string>> args;
        if (const auto it = arguments.find(row.sample.pid); it != arguments.end()) args = it->second;
        const BrowserRole role = BrowserCatalog::role(family, row.sample.name, row.sample.path, args);
        byRole[static_cast<size_t>(role)].push_back(&row);
    }

    BrowserBreakdown breakdown{family, {}};
    for (BrowserRole role : EnumCases<BrowserRole>::all) {
        auto& rows = byRole[static_cast<size_t>(role)];
        if (rows.empty()) continue;
        BrowserSlice slice{role, static_cast<int>(rows.size()), std::nullopt, std::nullopt, {}};
        for (const ProcessRow* row : rows) {
            if (row->cpuPercent) slice.cpuPercent = slice.cpuPercent.value_or(0) + *row->cpuPercent;
            if (const auto memory = row->memoryBytes()) slice.memoryBytes = slice.memoryBytes.value_or(0) + *memory;
        }
        std::stable_sort(rows.begin(), rows.end(), [](const ProcessRow* a, const ProcessRow* b) {
            if (a->memorySortValue() != b->memorySortValue()) return a->memorySortValue() > b->memorySortValue();
            return a->sample.pid < b->sample.pid;
        });
        for (const ProcessRow* row : rows) slice.pids.push_back(row->sample.pid);
        breakdown.slices.push_back(std::move(slice));
    }
    return breakdown;
}

uint64_t BrowserBreakdown::totalMemoryBytes() const
{
    uint64_t total = 0;
    for (const auto& slice : slices) total += slice.memoryBytes.value_or(0);
    return total;
}

double BrowserBreakdown::memoryShare(const BrowserSlice& slice) const
{
    const uint64_t total = totalMemoryBytes();
    if (total == 0 || !slice.memoryBytes) return 0;
    return static_cast<double>(*slice.memoryBytes) / static_cast<double>(total);
}

}  // namespace zentrol

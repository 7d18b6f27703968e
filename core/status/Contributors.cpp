#include "core/status/Contributors.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace zentrol {
namespace {

std::optional<double> figure(MenuBarMetric metric, const ProcessRow& row)
{
    switch (metric) {
    case MenuBarMetric::cpu: return row.cpuPercent;
    case MenuBarMetric::memory: return static_cast<double>(row.memoryBytes().value_or(0));
    case MenuBarMetric::disk:
        if (!row.ioRates) return std::nullopt;
        return row.ioRates->diskReadBytesPerSec + row.ioRates->diskWriteBytesPerSec;
    case MenuBarMetric::battery: return row.energyImpact;
    case MenuBarMetric::network:
    case MenuBarMetric::gpu: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::vector<ProcessRow> Contributors::top(MenuBarMetric metric, const std::vector<ProcessRow>& rows, long limit)
{
    if (metric == MenuBarMetric::network || metric == MenuBarMetric::gpu || limit <= 0) return {};
    std::vector<std::pair<double, const ProcessRow*>> ranked;
    for (const ProcessRow& row : rows) {
        const auto value = figure(metric, row);
        if (value && *value > 0) ranked.emplace_back(*value, &row);  // NaN fails "> 0"
    }
    // Ties go by pid, so the order is total and only the first `limit` need sorting.
    const auto before = [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        return a.second->sample.pid < b.second->sample.pid;
    };
    const auto kept = std::min(ranked.size(), static_cast<size_t>(limit));
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(kept), ranked.end(), before);
    ranked.resize(kept);
    std::vector<ProcessRow> out;
    out.reserve(ranked.size());
    for (const auto& entry : ranked) out.push_back(*entry.second);
    return out;
}

}  // namespace zentrol

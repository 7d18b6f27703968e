#include "core/status/MenuBarCoreBars.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace zentrol {

std::vector<MenuBarCoreBars::Bar> MenuBarCoreBars::bars(const std::vector<double>& usages,
                                                       const std::vector<CoreKind>& kinds, long maxBars)
{
    if (usages.empty() || maxBars < 1) return {};
    const auto usage = [&](size_t i) { return std::isfinite(usages[i]) ? std::clamp(usages[i], 0.0, 1.0) : 0.0; };
    const auto kind = [&](size_t i) { return i < kinds.size() ? std::optional<CoreKind>(kinds[i]) : std::nullopt; };

    const size_t count = usages.size();
    const auto limit = static_cast<size_t>(maxBars);
    const size_t group = count <= limit ? 1 : (count + limit - 1) / limit;
    std::vector<Bar> result;
    for (size_t start = 0; start < count;) {
        const auto groupKind = kind(start);
        double sum = 0;
        size_t end = start;
        while (end < count && end - start < group && kind(end) == groupKind) sum += usage(end++);
        result.push_back({sum / static_cast<double>(end - start), groupKind == CoreKind::efficiency});
        start = end;
    }
    return result;
}

}  // namespace zentrol

#include "core/process/LaunchItemMatcher.h"

#include <algorithm>

#include "core/common/PathText.h"

namespace zentrol {

std::vector<LaunchItem> LaunchItemMatcher::filter(const std::vector<LaunchItem>& items, std::string_view query)
{
    std::vector<LaunchItem> result;
    for (const auto& item : items)
        if (item.matches(query)) result.push_back(item);
    return result;
}

std::optional<LaunchItem> LaunchItemMatcher::item(const std::optional<std::string>& executablePath,
                                                  const std::optional<std::string>& bundleID,
                                                  const std::vector<LaunchItem>& items, std::string_view home)
{
    std::vector<const LaunchItem*> ordered;
    ordered.reserve(items.size());
    for (const auto& item : items) ordered.push_back(&item);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const LaunchItem* a, const LaunchItem* b) { return a->domain < b->domain; });

    if (executablePath) {
        const std::string& path = *executablePath;
        const std::string standardPath = PathText::standardized(path, home);
        for (const LaunchItem* item : ordered) {
            if (!item->program) continue;
            if (*item->program == path || PathText::standardized(*item->program, home) == standardPath) return *item;
        }
        // A bare program name that launchd looks up in its search path.
        for (const LaunchItem* item : ordered) {
            if (!item->program || item->program->starts_with("/")) continue;
            if (path.ends_with("/" + *item->program)) return *item;
        }
    }
    if (bundleID && !bundleID->empty()) {
        for (const LaunchItem* item : ordered)
            if (item->label == *bundleID) return *item;
    }
    return std::nullopt;
}

}  // namespace zentrol

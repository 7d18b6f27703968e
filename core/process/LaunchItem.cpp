#include "core/process/LaunchItem.h"

#include <algorithm>

namespace zentrol {

std::string LaunchItemMatcher::standardizedPath(std::string_view path)
{
    std::vector<std::string_view> parts;
    const bool absolute = path.starts_with('/');
    while (!path.empty()) {
        const size_t slash = std::min(path.find('/'), path.size());
        const std::string_view part = path.substr(0, slash);
        path.remove_prefix(std::min(slash + 1, path.size()));
        if (part.empty() || part == ".") continue;
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
            continue;
        }
        if (part == ".." && absolute) continue;
        parts.push_back(part);
    }
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + std::string(parts[i]);
    return out.empty() ? "." : out;
}

std::optional<LaunchItem> LaunchItemMatcher::item(const std::optional<std::string>& executablePath,
                                                  const std::optional<std::string>& bundleID,
                                                  const std::vector<LaunchItem>& items)
{
    std::vector<const LaunchItem*> ordered;
    for (const auto& item : items) ordered.push_back(&item);
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) { return a->domain < b->domain; });
    if (executablePath) {
        const std::string standardized = standardizedPath(*executablePath);
        for (const auto* item : ordered)
            if (item->program && (*item->program == *executablePath || standardizedPath(*item->program) == standardized))
                return *item;
        for (const auto* item : ordered)
            if (item->program && !item->program->starts_with('/') && executablePath->ends_with("/" + *item->program))
                return *item;
    }
    if (bundleID && !bundleID->empty())
        for (const auto* item : ordered)
            if (item->label == *bundleID) return *item;
    return std::nullopt;
}

}  // namespace zentrol

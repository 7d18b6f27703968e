#include "core/process/OpenFileSummary.h"

#include <algorithm>
#include <tuple>

namespace zentrol {

std::map<OpenFileKind, int> OpenFileSummary::counts(const std::vector<OpenFileEntry>& entries)
{
    std::map<OpenFileKind, int> result;
    for (const auto& entry : entries) ++result[entry.kind];
    return result;
}

std::vector<OpenFileEntry> OpenFileSummary::sorted(std::vector<OpenFileEntry> entries)
{
    const auto rank = [](const OpenFileEntry& e) {
        return e.description.starts_with("/dev/") ? 9 : static_cast<int>(e.kind);
    };
    std::sort(entries.begin(), entries.end(), [&](const OpenFileEntry& a, const OpenFileEntry& b) {
        return std::forward_as_tuple(rank(a), a.description, a.fd) < std::forward_as_tuple(rank(b), b.description, b.fd);
    });
    return entries;
}

}  // namespace zentrol

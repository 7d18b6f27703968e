#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/process/LaunchItem.h"

namespace zentrol {

struct LaunchItemMatcher {
    // The items that match the search field's query, in their order.
    static std::vector<LaunchItem> filter(const std::vector<LaunchItem>& items, std::string_view query);

    // The item that starts a process: by its program path (exactly or after
    // standardizing; `home` expands "~"), else by a bare program name at the
    // end of the path, else by a label equal to the app's bundle identifier.
    // User agents are preferred over global ones, and those over the system's.
    static std::optional<LaunchItem> item(const std::optional<std::string>& executablePath,
                                          const std::optional<std::string>& bundleID,
                                          const std::vector<LaunchItem>& items, std::string_view home = {});
};

}  // namespace zentrol

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace zentrol {

// Names of processes and remote sites as the network tables show them.
struct NetworkNaming {
    // Folder names that say nothing about the program below them.
    static const std::unordered_set<std::string>& genericPathComponents();
    // Two-label endings under which a site has three labels ("co.uk").
    static const std::unordered_set<std::string>& multiLabelSuffixes();

    // Empty, a version number ("2.1.4", "v2.0.1", "1.2.3-beta.1") or a hash of
    // 16 or more hexadecimal digits.
    static bool isOpaqueName(std::string_view name);
    // The name, or for an opaque one the nearest meaningful folder of the
    // executable's path ("…/tool/versions/2.1.4" → "tool").
    static std::string displayName(std::string_view name, const std::optional<std::string>& path);
    // The registrable part of a host name ("node7.shop.alpha" → "shop.alpha");
    // numeric addresses unchanged.
    static std::string siteKey(std::string_view host);
};

}  // namespace zentrol

#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/EnumRaw.h"

namespace zentrol {

// The five folders launchd reads jobs from, in order of preference when
// matching a process to its job.
enum class LaunchItemDomain { userAgents, globalAgents, globalDaemons, systemAgents, systemDaemons };

constexpr std::string_view rawValue(LaunchItemDomain domain)
{
    switch (domain) {
    case LaunchItemDomain::userAgents: return "userAgents";
    case LaunchItemDomain::globalAgents: return "globalAgents";
    case LaunchItemDomain::globalDaemons: return "globalDaemons";
    case LaunchItemDomain::systemAgents: return "systemAgents";
    case LaunchItemDomain::systemDaemons: return "systemDaemons";
    }
    return "userAgents";
}

template <>
struct EnumCases<LaunchItemDomain> {
    static constexpr std::array all{LaunchItemDomain::userAgents, LaunchItemDomain::globalAgents,
                                    LaunchItemDomain::globalDaemons, LaunchItemDomain::systemAgents,
                                    LaunchItemDomain::systemDaemons};
};

// One launchd job, from its property list.
struct LaunchItem {
    std::string label;
    std::string plistPath;
    LaunchItemDomain domain = LaunchItemDomain::userAgents;
    std::optional<std::string> program;
    std::vector<std::string> arguments;
    bool runAtLoad = false;
    bool keepAlive = false;
    bool disabledInPlist = false;
    std::optional<bool> disabledOverride;
    std::optional<std::string> owner;
    std::vector<std::string> associatedBundleIDs;

    friend bool operator==(const LaunchItem&, const LaunchItem&) = default;
};

struct LaunchItemMatcher {
    // The job that starts the executable: user agents before global ones and
    // those before the system's; a program path matches exactly or once "."
    // and ".." are resolved, a bare program name by the path's last
    // component; failing that, the job labelled with the bundle identifier.
    static std::optional<LaunchItem> item(const std::optional<std::string>& executablePath,
                                          const std::optional<std::string>& bundleID, const std::vector<LaunchItem>& items);
    // "." and ".." resolved and repeated slashes removed.
    static std::string standardizedPath(std::string_view path);
};

}  // namespace zentrol

#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/EnumRaw.h"
#include "core/common/PlistValue.h"

namespace zentrol {

// The folders launch items are found in, most personal first.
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

// The domains shown unless the user asks for the system's own.
inline constexpr std::array defaultLaunchItemDomains{LaunchItemDomain::userAgents, LaunchItemDomain::globalAgents,
                                                     LaunchItemDomain::globalDaemons};

std::string_view title(LaunchItemDomain domain);
// The launchd folder, "~/…" for the user's own.
std::string_view path(LaunchItemDomain domain);
bool isDaemon(LaunchItemDomain domain);
// The folder to scan, with "~" replaced by the home folder.
std::string directory(LaunchItemDomain domain, std::string_view home);

// One agent or daemon: what starts it, and whether it is on.
struct LaunchItem {
    std::string label;  // never empty
    std::string plistPath;
    LaunchItemDomain domain = LaunchItemDomain::userAgents;
    std::optional<std::string> program;
    std::vector<std::string> arguments;
    bool runAtLoad = false;
    bool keepAlive = false;
    bool disabledInPlist = false;
    std::optional<bool> disabledOverride;  // launchctl's override; true for disabled
    std::optional<std::string> owner;
    std::vector<std::string> associatedBundleIDs;

    // A launchd property list; nothing when it is none with a dictionary at
    // the top, or when it gives no label.
    static std::optional<LaunchItem> parse(std::string_view plistData, std::string plistPath, LaunchItemDomain domain);
    static std::optional<LaunchItem> parse(const PlistValue::Dictionary& plist, std::string plistPath,
                                           LaunchItemDomain domain);

    const std::string& id() const { return plistPath; }
    // The override decides when there is one, else the file's own flag.
    bool isEnabled() const { return disabledOverride ? !*disabledOverride : !disabledInPlist; }
    std::optional<std::string> programName() const;
    // The list's search: in the label, program, path or bundle ids, ignoring
    // case and diacritics; an empty query matches everything.
    bool matches(std::string_view query) const;

    friend bool operator==(const LaunchItem&, const LaunchItem&) = default;
};

}  // namespace zentrol

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zentrol {

// The name every view shows for a process, from what the kernel reports, and
// the application bundle an executable belongs to.
struct ProcessNaming {
    // Top-level folders whose first two levels are home folders or user names.
    struct Profile {
        std::vector<std::string> homeRoots;
        static Profile macOSProfile() { return {{"Users", "home"}}; }
        // root's home lies at /root.
        static Profile linuxProfile() { return {{"Users", "home", "root"}}; }
    };

    static std::string displayName(const std::optional<std::string>& preferred,
                                   const std::optional<std::string>& executablePath,
                                   const std::optional<std::string>& processName,
                                   const std::optional<std::string>& shortName, int32_t pid,
                                   const std::optional<std::string>& firstArgument,
                                   const Profile& profile = Profile::linuxProfile());

    // Texts that look like a version or build number: 2.1.3, v18.17.0, 123456.
    static bool isVersionLike(std::string_view text);
    static std::optional<std::string> nameFromArgument(std::string_view argument);
    static std::optional<std::string> nameFromPath(std::string_view path, const Profile& profile = Profile::linuxProfile());
    // The innermost ".app" holding the executable.
    static std::optional<std::string> bundlePath(std::string_view executablePath);
    // A fixed-size kernel name field: up to the first NUL, invalid UTF-8 as U+FFFD.
    static std::string string(std::span<const char> field);

    static bool isGenericFolderName(std::string_view name);
    // The last component, ignoring a trailing "/".
    static std::string_view lastPathComponent(std::string_view path);
};

}  // namespace zentrol

#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/network/ports/DevServerKind.h"

namespace zentrol {

enum class ProjectMarker { repository, manifest };

struct ProjectMarkers {
    // Tried in this order by a probe; repository names first.
    static std::span<const std::string_view> repositoryFiles();
    static std::span<const std::string_view> manifestFiles();
};

// Tells whether an absolute folder holds a repository or a manifest. Called
// from a background task, so it must be callable from any thread. An empty
// function means no probe.
using MarkerProbe = std::function<std::optional<ProjectMarker>(const std::string& folder)>;

// The development servers started from one source tree.
struct DevProject {
    std::string root;  // empty for the servers without a project; the identity
    std::string name;  // last component of `root`, or "Other"
    std::vector<DevProcess> processes;  // by ascending pid

    std::vector<uint16_t> ports() const;  // ascending, without duplicates
    std::vector<DevServerKind> kinds() const;  // in order of first appearance
    double totalCPUPercent() const;
    uint64_t totalMemoryBytes() const;  // wraps

    // Projects before "Other", with ports before without, then by name in
    // the user's locale ignoring case, then by root.
    static bool order(const DevProject& a, const DevProject& b);

    friend bool operator==(const DevProject&, const DevProject&) = default;
};

struct ProjectGrouping {
    // Folders that never hold a project, such as the system's own.
    struct Profile {
        std::vector<std::string> systemPrefixes;

        static const Profile& macOSProfile();
        // Debian's system folders plus where packaged software lives.
        static const Profile& linuxProfile();
    };

    static std::span<const std::string_view> genericFolderNames();

    // The project root of a working directory: the nearest repository on the
    // way up, else the deepest manifest, else the directory without trailing
    // generic folders; none at or above home and inside system folders.
    static std::optional<std::string> projectRoot(std::string_view workingDirectory, std::string_view home,
                                                  const MarkerProbe& probe, const Profile& profile);

    static std::vector<DevProject> group(const std::vector<DevProcess>& processes, std::string_view home,
                                         const MarkerProbe& probe, const Profile& profile);
};

// "~/code/app" for a path inside the home folder; other paths unchanged.
std::string abbreviatedHomePath(std::string_view path, std::string_view home);

}  // namespace zentrol

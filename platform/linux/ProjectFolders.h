#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/network/ports/DevProject.h"

namespace zentrol {

// What the Projects view reads from the file system.
struct ProjectFolders {
    // Answers whether a folder holds a repository or a manifest by asking
    // only whether the marker names exist (as file or folder); an
    // unreadable folder holds none. Safe to call from any thread.
    static MarkerProbe markerProbe();

    // A process's working directory (/proc/PID/cwd); none when it cannot be
    // read, is empty, or the folder was deleted.
    static std::optional<std::string> workingDirectory(int32_t pid, const std::string& procRoot = "/proc");
};

}  // namespace zentrol

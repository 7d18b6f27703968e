#include "platform/linux/ProjectFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "platform/linux/ProcFiles.h"

namespace zentrol {
namespace {

bool existsAsFileOrFolder(const std::string& path)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return false;
    return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
}

}  // namespace

MarkerProbe ProjectFolders::markerProbe()
{
    return [](const std::string& folder) -> std::optional<ProjectMarker> {
        for (const auto name : ProjectMarkers::repositoryFiles())
            if (existsAsFileOrFolder(folder + "/" + std::string(name))) return ProjectMarker::repository;
        for (const auto name : ProjectMarkers::manifestFiles())
            if (existsAsFileOrFolder(folder + "/" + std::string(name))) return ProjectMarker::manifest;
        return std::nullopt;
    };
}

std::optional<std::string> ProjectFolders::workingDirectory(int32_t pid, const std::string& procRoot)
{
    if (pid <= 0) return std::nullopt;
    const std::string folder = procRoot + "/" + std::to_string(pid);
    char target[PATH_MAX];
    ssize_t n = ::readlink((folder + "/cwd").c_str(), target, sizeof target);
    // A main thread that exited took its folder with it.
    if (n < 0)
        if (const auto thread = ProcFiles::liveThreadFolder(folder))
            n = ::readlink((*thread + "/cwd").c_str(), target, sizeof target);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof target)) return std::nullopt;
    std::string path(target, static_cast<size_t>(n));
    if (path.front() != '/') return std::nullopt;
    // A removed folder: nothing to group by.
    if (path.ends_with(" (deleted)") && ::access(path.c_str(), F_OK) != 0) return std::nullopt;
    return path;
}

}  // namespace zentrol

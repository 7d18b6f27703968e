#include "platform/linux/WidgetHostFolder.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "core/common/AtomicFile.h"
#include "core/common/Clock.h"
#include "core/common/ZentrolPaths.h"
#include "core/widget/WidgetPlacementFile.h"
#include "core/widget/WidgetSnapshotFile.h"

namespace zentrol {

namespace {

constexpr size_t maxEntries = 256;

bool processExists(int64_t pid)
{
    if (pid <= 0 || pid > INT32_MAX) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

WidgetHostFolder::WidgetHostFolder(std::string groupContainer) : groupContainer_(std::move(groupContainer)) {}

std::string WidgetHostFolder::folder() const { return WidgetPlacementFile::folder(groupContainer_); }

Expected<std::vector<WidgetConfiguration>, std::string> WidgetHostFolder::currentConfigurations()
{
    std::vector<WidgetConfiguration> configurations;
    std::error_code error;
    std::filesystem::directory_iterator it(folder(), error);
    // No folder: no widget was ever placed.
    if (error) {
        if (error == std::errc::no_such_file_or_directory) return configurations;
        return Unexpected{"The widget folder can’t be read: " + error.message()};
    }
    size_t seen = 0;
    for (const auto end = std::filesystem::directory_iterator(); it != end && seen < maxEntries; it.increment(error)) {
        if (error) break;
        if (it->path().extension() != ".json") continue;
        ++seen;
        const auto contents = AtomicFile::readStored(it->path().string(), WidgetPlacementFile::maxEntryBytes);
        if (!contents) continue;
        const auto placement = WidgetPlacementFile::decode(contents->bytes);
        if (!placement || (placement->pid != 0 && !processExists(placement->pid))) continue;
        WidgetConfiguration configuration{placement->kind, placement->family};
        configurations.push_back(std::move(configuration));
    }
    return configurations;
}

std::optional<std::string> WidgetHostFolder::placementsStamp()
{
    // The names of the entries: each names its program and size, so any
    // widget placed or taken away changes them (a folder's time stamp may
    // not, when two changes fall within one tick of the file system's clock).
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator it(folder(), error);
    if (error) return std::string("none");
    for (const auto end = std::filesystem::directory_iterator(); it != end && names.size() < maxEntries;
         it.increment(error)) {
        if (error) break;
        if (it->path().extension() == ".json") names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::string stamp;
    for (const std::string& name : names) stamp.append(name).push_back('/');
    return stamp;
}

void WidgetHostFolder::reloadAllTimelines()
{
    (void)WidgetSnapshotFile::requestReload(groupContainer_, SystemClock::shared().now());
}

}  // namespace zentrol

#include "platform/linux/WidgetHostFolder.h"

#include <signal.h>

#include <cerrno>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "core/common/AtomicFile.h"
#include "core/common/Clock.h"
#include "core/common/ZentrolPaths.h"

namespace zentrol {

namespace {

constexpr uint64_t maxEntryBytes = 64 * 1024;
constexpr size_t maxEntries = 256;

bool processExists(int64_t pid)
{
    if (pid <= 0 || pid > INT32_MAX) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

WidgetHostFolder::WidgetHostFolder(std::string groupContainer) : groupContainer_(std::move(groupContainer)) {}

std::string WidgetHostFolder::folder() const { return ZentrolPaths::join(groupContainer_, folderName); }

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
        const auto contents = AtomicFile::read(it->path().string(), maxEntryBytes);
        if (!contents || contents->truncated) continue;
        const auto json = nlohmann::json::parse(contents->bytes, nullptr, false);
        if (!json.is_object()) continue;
        const auto kind = json.find("kind");
        if (kind == json.end() || !kind->is_string()) continue;
        if (const auto pid = json.find("pid"); pid != json.end())
            if (!pid->is_number_integer() || !processExists(pid->get<int64_t>())) continue;
        WidgetConfiguration configuration{kind->get<std::string>(), ""};
        if (const auto family = json.find("family"); family != json.end() && family->is_string())
            configuration.family = family->get<std::string>();
        configurations.push_back(std::move(configuration));
    }
    return configurations;
}

void WidgetHostFolder::reloadAllTimelines()
{
    if (!AtomicFile::createDirectories(folder(), 0700)) return;
    const nlohmann::json request{{"requested", SystemClock::shared().now().timeIntervalSince1970()}, {"count", ++reloads_}};
    (void)AtomicFile::write(ZentrolPaths::join(folder(), reloadFileName), request.dump() + "\n");
}

}  // namespace zentrol

#include "platform/linux/LaunchItemReader.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "core/common/AtomicFile.h"
#include "core/common/Collation.h"
#include "core/common/PathText.h"
#include "core/common/Utf8.h"
#include "core/common/ZentrolPaths.h"
#include "core/process/LaunchctlDisabled.h"
#include "platform/linux/LinuxToolRunner.h"

namespace zentrol {
namespace {

constexpr uint64_t maxItemFileBytes = 4u << 20;

std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

std::optional<std::string> ownerName(uid_t uid)
{
    passwd entry{};
    passwd* found = nullptr;
    std::string buffer(16384, '\0');
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return std::nullopt;
    return Utf8::sanitized(found->pw_name);
}

// systemd lists a unit under each of its aliases: a link named otherwise
// than the unit it leads to (sshd.service → ssh.service). The unit itself
// is listed where it lives; a link to /dev/null is a masked unit and stays.
bool isUnitAlias(const std::string& path, std::string_view name)
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0) return false;
    target.resize(static_cast<size_t>(n));
    if (target == "/dev/null") return false;
    return PathText::lastComponent(target) != name;
}

// A masked unit: a link that leads to /dev/null.
bool isLinkToDevNull(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return false;
    const bool null = std::string_view(resolved) == "/dev/null";
    std::free(resolved);
    return null;
}

}  // namespace

ToolRequest LaunchctlRunner::request(std::vector<std::string> arguments)
{
    ToolRequest request{path, std::move(arguments)};
    request.timeoutSeconds = outputTimeoutSeconds;
    request.exitTimeoutAfterOutputSeconds = exitTimeoutSeconds;
    request.terminateGraceSeconds = 1;
    return request;
}

std::optional<std::string> LaunchctlRunner::result(const ToolResult& result)
{
    if (result.status == ToolResult::Status::failedToStart || !result.outputComplete) return std::nullopt;
    if (!Utf8::isValid(result.standardOutput)) return std::nullopt;
    return result.standardOutput;
}

std::optional<std::string> LaunchctlRunner::run(const std::vector<std::string>& arguments, ToolRunner& runner,
                                                const ToolTable& tools)
{
    return result(runner.run(tools.resolve(request(arguments))));
}

LaunchItemReader::Options LaunchItemReader::liveOptions()
{
    Options options;
    options.home = ZentrolPaths::homeFolder();
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') options.configHome = xdg;
    return options;
}

std::vector<LaunchItem> LaunchItemReader::load(const std::vector<LaunchItemDomain>& domains, uint32_t uid,
                                               const Options& options, const Launchctl& launchctl)
{
    const auto overrides = [&](std::vector<std::string> arguments) {
        return LaunchctlDisabled::parse(launchctl ? launchctl(arguments).value_or("") : "");
    };
    const auto user = overrides({"print-disabled", "gui/" + std::to_string(uid)});
    const auto system = overrides({"print-disabled", "system"});

    std::vector<LaunchItem> items;
    for (const auto domain : domains) {
        const auto& map = isDaemon(domain) ? system : user;
        for (const auto& folder : options.profile.folders(domain, options.home, options.configHome)) {
            const std::string path = options.root + folder.path;
            const std::string_view suffix = LaunchItemProfile::fileSuffix(folder.format);
            for (const auto& name : folderEntries(path)) {
                if (!name.ends_with(suffix)) continue;
                const std::string file = path + "/" + name;
                if (folder.format == LaunchItemFormat::systemdUnit && isUnitAlias(file, name)) continue;
                // Without waiting on a pipe; a masked unit, a link to /dev/null, reads as empty.
                auto bytes = AtomicFile::readStored(file, maxItemFileBytes);
                if (!bytes && bytes.error().code == ENODEV && isLinkToDevNull(file)) bytes = FileContents{};
                if (!bytes) continue;
                auto item = LaunchItemProfile::parse(folder.format, bytes->bytes, file, domain);
                if (!item) continue;
                if (const auto it = map.find(item->label); it != map.end()) item->disabledOverride = it->second;
                struct stat st{};
                if (::lstat(file.c_str(), &st) == 0) item->owner = ownerName(st.st_uid);
                items.push_back(std::move(*item));
            }
        }
    }
    std::stable_sort(items.begin(), items.end(), [](const LaunchItem& a, const LaunchItem& b) {
        return Collation::localizedCaseInsensitiveCompare(a.label, b.label) < 0;
    });
    return items;
}

std::vector<LaunchItem> LaunchItemReader::load(const std::vector<LaunchItemDomain>& domains, uint32_t uid)
{
    const ToolTable tools = ToolTable::forThisProgram();
    return load(domains, uid, liveOptions(), [&](const std::vector<std::string>& arguments) {
        return LaunchctlRunner::run(arguments, LinuxToolRunner::shared(), tools);
    });
}

}  // namespace zentrol

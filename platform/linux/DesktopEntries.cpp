#include "platform/linux/DesktopEntries.h"

#include "core/common/AtomicFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/common/AsciiText.h"
#include "core/common/PathText.h"
#include "core/common/ZentrolPaths.h"
#include "platform/linux/KeyFile.h"
#include "platform/linux/LinuxLaunchItems.h"

namespace zentrol {
namespace {

constexpr size_t maxEntryBytes = 256 * 1024;

std::string lowered(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool isExecutableFile(const std::string& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> resolveProgram(const std::string& program, std::string_view path)
{
    if (program.empty()) return std::nullopt;
    if (program.find('/') != std::string::npos) return program;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find(':', start), path.size());
        const std::string_view folder = path.substr(start, end - start);
        if (!folder.empty()) {
            const std::string candidate = ZentrolPaths::join(folder, program);
            if (isExecutableFile(candidate)) return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<std::string> readSmallFile(const std::filesystem::path& path)
{
    // Without waiting: a pipe or device named like an entry is no entry.
    const auto file = AtomicFile::readStored(path.string(), maxEntryBytes);
    if (!file) return std::nullopt;
    return file->bytes;
}

}  // namespace

std::optional<DesktopEntry> DesktopEntries::parse(std::string_view text, std::string id, std::string_view path)
{
    using namespace keyfile;
    const KeyFile file = readKeyFile(text, false);
    const std::string group = "Desktop Entry";
    if (file.find(group) == file.end()) return std::nullopt;
    if (lastValue(file, group, "Type") != std::optional<std::string>("Application")) return std::nullopt;
    if (isTrue(lastValue(file, group, "Hidden"))) return std::nullopt;
    const auto name = lastValue(file, group, "Name");
    if (!name || name->empty()) return std::nullopt;

    DesktopEntry entry;
    entry.id = std::move(id);
    entry.name = unescapeDesktopString(*name);
    entry.noDisplay = isTrue(lastValue(file, group, "NoDisplay"));
    if (const auto wmClass = lastValue(file, group, "StartupWMClass"); wmClass && !wmClass->empty())
        entry.startupWMClass = *wmClass;
    if (const auto icon = lastValue(file, group, "Icon"); icon && !icon->empty()) entry.icon = *icon;
    if (const auto exec = lastValue(file, group, "Exec")) {
        auto words = LinuxLaunchItems::splitDesktopExec(unescapeDesktopString(*exec));
        // "env VAR=value program …" launches the program.
        size_t first = 0;
        if (!words.empty() && PathText::lastComponent(words[0]) == "env") {
            first = 1;
            while (first < words.size() && words[first].find('=') != std::string::npos) ++first;
        }
        if (first < words.size()) entry.executable = resolveProgram(words[first], path);
    }
    return entry;
}

std::vector<std::string> DesktopEntries::applicationFolders()
{
    std::vector<std::string> folders{ZentrolPaths::join(ZentrolPaths::dataHome(), "applications")};
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    const std::string_view list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    size_t start = 0;
    while (start <= list.size()) {
        const size_t end = std::min(list.find(':', start), list.size());
        if (end > start) folders.push_back(ZentrolPaths::join(list.substr(start, end - start), "applications"));
        start = end + 1;
    }
    return folders;
}

DesktopEntries DesktopEntries::forThisUser()
{
    const char* path = std::getenv("PATH");
    return DesktopEntries(applicationFolders(), path ? path : "/usr/local/bin:/usr/bin:/bin");
}

DesktopEntries::DesktopEntries(const std::vector<std::string>& applicationFolders, std::string_view path)
{
    std::unordered_set<std::string> seen;
    for (const auto& folder : applicationFolders) {
        std::error_code error;
        std::vector<std::filesystem::path> files;
        for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            if (it.depth() > 3) it.disable_recursion_pending();
            if (it->path().extension() == ".desktop" && it->is_regular_file(error)) files.push_back(it->path());
        }
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            // The desktop file id: the path below the folder, "/" turned into "-".
            std::string id = std::filesystem::relative(file, folder, error).replace_extension().string();
            std::replace(id.begin(), id.end(), '/', '-');
            if (error || !seen.insert(id).second) continue;
            const auto text = readSmallFile(file);
            if (!text) continue;
            if (auto entry = parse(*text, id, path)) entries_.push_back(std::move(*entry));
        }
    }
    index();
}

void DesktopEntries::index()
{
    for (size_t i = 0; i < entries_.size(); ++i) {
        const DesktopEntry& entry = entries_[i];
        byID_.emplace(entry.id, i);
        if (entry.startupWMClass) byClass_.emplace(lowered(*entry.startupWMClass), i);
        if (entry.executable) {
            executables_.insert(*entry.executable);
            byExecutable_.emplace(*entry.executable, i);
        }
    }
    // Ids and program names answer for classes no entry claims.
    for (size_t i = 0; i < entries_.size(); ++i) {
        const DesktopEntry& entry = entries_[i];
        byClass_.emplace(lowered(entry.id), i);
        if (const size_t dot = entry.id.rfind('.'); dot != std::string::npos)
            byClass_.emplace(lowered(std::string_view(entry.id).substr(dot + 1)), i);
        if (entry.executable) byClass_.emplace(lowered(PathText::lastComponent(*entry.executable)), i);
    }
}

const DesktopEntry* DesktopEntries::forWindowClass(std::string_view windowClass) const
{
    const auto it = byClass_.find(lowered(windowClass));
    return it == byClass_.end() ? nullptr : &entries_[it->second];
}

const DesktopEntry* DesktopEntries::forExecutable(std::string_view executable) const
{
    const auto it = byExecutable_.find(std::string(executable));
    return it == byExecutable_.end() ? nullptr : &entries_[it->second];
}

const DesktopEntry* DesktopEntries::forID(std::string_view id) const
{
    std::string key(id);
    if (key.ends_with(".desktop")) key.resize(key.size() - 8);
    const auto it = byID_.find(key);
    return it == byID_.end() ? nullptr : &entries_[it->second];
}

const DesktopEntry* DesktopEntries::forBundleIdentifier(std::string_view bundleID) const
{
    if (const DesktopEntry* entry = forID(bundleID)) return entry;
    static constexpr std::pair<std::string_view, std::string_view> linuxBuilds[] = {
        {"com.docker.docker", "docker-desktop"},
    };
    for (const auto& [bundle, id] : linuxBuilds)
        if (bundle == bundleID) return forID(id);
    return nullptr;
}

}  // namespace zentrol

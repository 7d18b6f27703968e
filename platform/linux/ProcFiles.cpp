#include "platform/linux/ProcFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>

#include "platform/linux/FileDescriptor.h"
#include "platform/linux/ProcStat.h"

namespace zentrol {

int ProcFiles::read(const char* path, std::string& into)
{
    into.clear();
    const FileDescriptor fd(::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) return errno;
    // Kernel files report no size: grow until a read comes back empty.
    size_t filled = 0;
    into.resize(into.capacity() < 4096 ? 4096 : into.capacity());
    while (true) {
        if (filled == into.size()) into.resize(into.size() * 2);
        const ssize_t n = ::read(fd.get(), into.data() + filled, into.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            into.clear();
            return error;
        }
        if (n == 0) break;
        filled += static_cast<size_t>(n);
    }
    into.resize(filled);
    return 0;
}

std::optional<std::string> ProcFiles::link(const std::string& path)
{
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof target)) return std::nullopt;
    return std::string(target, static_cast<size_t>(n));
}

std::optional<std::string> ProcFiles::executablePath(const std::string& pidFolder)
{
    auto target = link(pidFolder + "/exe");
    if (!target)
        if (const auto thread = liveThreadFolder(pidFolder)) target = link(*thread + "/exe");
    if (!target) return std::nullopt;
    constexpr std::string_view deleted = " (deleted)";
    if (target->ends_with(deleted)) target->resize(target->size() - deleted.size());
    return target;
}

std::optional<std::string> ProcFiles::liveThreadFolder(const std::string& pidFolder)
{
    std::string text;
    if (read(pidFolder + "/stat", text) != 0) return std::nullopt;
    const auto leader = ProcStat::parse(text);
    if (!leader || !leader->outlivesItsMainThread()) return std::nullopt;
    const std::string tasks = pidFolder + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir) return std::nullopt;
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        std::string folder = tasks + "/" + entry->d_name;
        if (read(folder + "/stat", text) != 0) continue;
        // The main thread is listed too, ended.
        const auto thread = ProcStat::parse(text);
        if (!thread || thread->isEnding()) continue;
        found = std::move(folder);
        break;
    }
    ::closedir(dir);
    return found;
}

std::string ProcFiles::pidFolder(const std::string& procRoot, int32_t pid)
{
    std::string folder;
    folder.reserve(procRoot.size() + 12);
    folder.append(procRoot).push_back('/');
    char digits[16];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, pid);
    folder.append(digits, ec == std::errc() ? end : digits);
    return folder;
}

std::optional<uint64_t> ProcFiles::leadingNumber(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (ec != std::errc()) return std::nullopt;
    return value;
}

}  // namespace zentrol

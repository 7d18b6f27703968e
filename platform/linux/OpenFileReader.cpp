#include "platform/linux/OpenFileReader.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <unordered_map>

#include "core/common/Utf8.h"
#include "core/process/OpenFileSummary.h"
#include "platform/linux/ListeningSocketReader.h"
#include "platform/linux/ProcFiles.h"

namespace zentrol {
namespace {

std::optional<std::vector<int32_t>> descriptorNumbers(const std::string& folder)
{
    std::vector<int32_t> fds;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        int32_t fd = 0;
        const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), fd);
        if (ec == std::errc() && end == name.data() + name.size() && fd >= 0) fds.push_back(fd);
    }
    ::closedir(dir);
    std::sort(fds.begin(), fds.end());
    return fds;
}

// The folder of a process's open files with what it lists: its main
// thread's, or where that one exited alone (it lists none), a live
// thread's. None when the folder can't be read.
std::optional<std::pair<std::string, std::vector<int32_t>>> openFolder(int32_t pid, const std::string& procRoot)
{
    const std::string process = ProcFiles::pidFolder(procRoot, pid);
    std::string folder = process + "/fd";
    auto fds = descriptorNumbers(folder);
    if (!fds) return std::nullopt;
    if (fds->empty())
        if (const auto thread = ProcFiles::liveThreadFolder(process))
            if (auto live = descriptorNumbers(*thread + "/fd")) {
                folder = *thread + "/fd";
                fds = std::move(live);
            }
    return std::pair{std::move(folder), std::move(*fds)};
}

std::optional<std::string> linkText(const std::string& path)
{
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0 || n >= static_cast<ssize_t>(target.size())) return std::nullopt;
    target.resize(static_cast<size_t>(n));
    return target;
}

// The inode of "socket:[123]".
std::optional<uint64_t> socketInode(std::string_view link)
{
    if (!link.starts_with("socket:[") || !link.ends_with(']')) return std::nullopt;
    const auto digits = link.substr(8, link.size() - 9);
    uint64_t inode = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), inode);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return inode;
}

std::string endpoint(const InetSocket& s, bool local)
{
    return ListeningSocketReader::addressText(s, local).first + ":" + std::to_string(local ? s.localPort : s.remotePort);
}

using SocketIndex = std::unordered_map<uint64_t, const InetSocket*>;

std::string socketText(uint64_t inode, const SocketIndex& sockets)
{
    const auto it = sockets.find(inode);
    return it == sockets.end() ? "socket (local)" : OpenFileReader::describe(*it->second);
}

}  // namespace

std::string OpenFileReader::describe(const InetSocket& socket)
{
    if (socket.protocol == InetSocket::Protocol::udp) return "UDP " + endpoint(socket, true);
    if (socket.state == static_cast<uint8_t>(InetSocket::State::listen))
        return "TCP " + endpoint(socket, true) + " (listening)";
    return "TCP " + endpoint(socket, true) + " \xE2\x86\x92 " + endpoint(socket, false);
}

std::vector<int32_t> OpenFileReader::descriptors(int32_t pid, const std::string& procRoot)
{
    if (pid <= 0) return {};
    auto open = openFolder(pid, procRoot);
    return open ? std::move(open->second) : std::vector<int32_t>{};
}

std::optional<int> OpenFileReader::openFileCount(int32_t pid, const std::string& procRoot)
{
    if (pid <= 0) return std::nullopt;
    const auto open = openFolder(pid, procRoot);
    if (!open) return std::nullopt;
    return static_cast<int>(std::min<size_t>(open->second.size(), INT32_MAX));
}

std::optional<OpenFileReader::Listing> OpenFileReader::openFiles(int32_t pid, size_t limit, const std::string& procRoot)
{
    if (pid <= 0) return std::nullopt;
    const auto open = openFolder(pid, procRoot);
    if (!open || open->second.empty()) return std::nullopt;
    const auto& [folder, fds] = *open;
    Listing listing;
    listing.total = static_cast<int>(std::min<size_t>(fds.size(), INT32_MAX));

    std::vector<InetSocket> machineSockets;
    SocketIndex socketIndex;
    bool socketsRead = false;
    for (size_t i = 0; i < fds.size() && i < limit; ++i) {
        const int32_t fd = fds[i];
        const std::string path = folder + "/" + std::to_string(fd);
        OpenFileEntry entry{fd, OpenFileKind::file, "(unreadable)"};
        if (const auto link = linkText(path)) {
            if (const auto inode = socketInode(*link)) {
                if (!socketsRead) {
                    machineSockets = InetSocketReader::read(procRoot);
                    for (const auto& s : machineSockets)
                        if (s.inode != 0) socketIndex.emplace(s.inode, &s);
                    socketsRead = true;
                }
                entry = {fd, OpenFileKind::socket, socketText(*inode, socketIndex)};
            } else if (link->starts_with("pipe:[")) {
                entry = {fd, OpenFileKind::pipe, "pipe"};
            } else if (link->starts_with('/')) {
                struct stat st{};
                if (::stat(path.c_str(), &st) == 0) {
                    entry.kind = S_ISDIR(st.st_mode) ? OpenFileKind::directory : OpenFileKind::file;
                    entry.description = Utf8::sanitized(*link);
                }
            } else if (link->empty()) {
                entry.description = "(unnamed)";
            } else {
                // anon_inode:[eventpoll], timers, signals, namespaces and the rest.
                entry = {fd, OpenFileKind::other, "kernel object"};
            }
        }
        listing.entries.push_back(std::move(entry));
    }
    listing.entries = OpenFileSummary::sorted(std::move(listing.entries));
    return listing;
}

std::optional<std::string> OpenFileReader::socketDescription(int32_t pid, int32_t fd, const std::string& procRoot)
{
    if (pid <= 0 || fd < 0) return std::nullopt;
    const std::string process = ProcFiles::pidFolder(procRoot, pid);
    auto link = linkText(process + "/fd/" + std::to_string(fd));
    if (!link)
        if (const auto thread = ProcFiles::liveThreadFolder(process))
            link = linkText(*thread + "/fd/" + std::to_string(fd));
    if (!link) return std::nullopt;
    const auto inode = socketInode(*link);
    if (!inode) return std::nullopt;
    for (const auto& s : InetSocketReader::read(procRoot))
        if (s.inode == *inode) return describe(s);
    return "socket (local)";
}

}  // namespace zentrol

#include "platform/linux/ListeningSocketReader.h"

#include <unordered_map>

#include "core/common/AtomicFile.h"
#include "core/common/Utf8.h"

namespace zentrol {
namespace {

std::string processName(const std::string& procRoot, int32_t pid)
{
    const auto file = AtomicFile::read(procRoot + "/" + std::to_string(pid) + "/comm", 4096);
    if (!file) return {};
    std::string name = file->bytes;
    if (name.ends_with('\n')) name.pop_back();
    return Utf8::sanitized(name);
}

ListeningSocket listeningSocket(const InetSocket& s, int32_t pid, const std::string& name)
{
    auto [address, isIPv6] = ListeningSocketReader::addressText(s, true);
    return {pid, name, s.localPort, s.protocol == InetSocket::Protocol::tcp ? SocketProtocol::tcp : SocketProtocol::udp,
            std::move(address), isIPv6};
}

bool reportable(const InetSocket& s, bool includeUDP)
{
    return s.isListening() && s.localPort != 0 && (includeUDP || s.protocol == InetSocket::Protocol::tcp);
}

}  // namespace

std::pair<std::string, bool> ListeningSocketReader::addressText(const InetSocket& socket, bool local)
{
    std::string address = local ? socket.localAddress : socket.remoteAddress;
    if (address.empty() || address == "0.0.0.0" || address == "::") address = "*";
    // sock_diag says whether an IPv6 socket is v6-only; the /proc tables don't.
    return {std::move(address), socket.ipVersion == 6 && socket.v6Only != false};
}

std::vector<ListeningSocket> ListeningSocketReader::read(bool includeUDP, const std::string& procRoot)
{
    const auto sockets = InetSocketReader::readListening(includeUDP, procRoot);
    std::unordered_set<uint64_t> inodes;
    for (const auto& s : sockets) inodes.insert(s.inode);
    return build(sockets, SocketOwners::read(procRoot, &inodes), procRoot);
}

std::vector<ListeningSocket> ListeningSocketReader::build(const std::vector<InetSocket>& sockets,
                                                          const SocketOwners& owners, const std::string& procRoot)
{
    std::unordered_map<int32_t, std::string> names;
    std::vector<ListeningSocket> out;
    for (const auto& s : sockets) {
        if (!reportable(s, true) || s.inode == 0) continue;
        const auto holders = owners.pidsByInode.find(s.inode);
        if (holders == owners.pidsByInode.end()) continue;
        for (const int32_t pid : holders->second) {
            auto [it, inserted] = names.try_emplace(pid);
            if (inserted) it->second = processName(procRoot, pid);
            out.push_back(listeningSocket(s, pid, it->second));
        }
    }
    return ListeningSocket::deduplicated(std::move(out));
}

namespace {

std::vector<ListeningSocket> socketsOf(int32_t pid, const std::string& name, bool includeUDP,
                                       const std::string& procRoot,
                                       const std::unordered_map<uint64_t, const InetSocket*>& byInode)
{
    std::vector<ListeningSocket> out;
    if (pid <= 0) return out;
    for (const uint64_t inode : SocketOwners::socketInodes(pid, procRoot)) {
        const auto it = byInode.find(inode);
        if (it != byInode.end() && reportable(*it->second, includeUDP))
            out.push_back(listeningSocket(*it->second, pid, name));
    }
    return out;
}

std::unordered_map<uint64_t, const InetSocket*> indexByInode(const std::vector<InetSocket>& sockets)
{
    std::unordered_map<uint64_t, const InetSocket*> byInode;
    for (const auto& s : sockets)
        if (s.inode != 0) byInode.emplace(s.inode, &s);
    return byInode;
}

}  // namespace

std::vector<ListeningSocket> ListeningSocketReader::ofProcess(int32_t pid, const std::string& name, bool includeUDP,
                                                              const std::string& procRoot)
{
    if (pid <= 0) return {};
    const auto sockets = InetSocketReader::read(procRoot);
    return socketsOf(pid, name, includeUDP, procRoot, indexByInode(sockets));
}

std::vector<ListeningSocket> ListeningSocketReader::ofProcesses(
    const std::vector<std::pair<int32_t, std::string>>& processes, bool includeUDP, const std::string& procRoot)
{
    bool any = false;
    for (const auto& [pid, name] : processes) any = any || pid > 0;
    if (!any) return {};
    const auto sockets = InetSocketReader::read(procRoot);
    const auto byInode = indexByInode(sockets);
    std::vector<ListeningSocket> out;
    for (const auto& [pid, name] : processes) {
        auto part = socketsOf(pid, name, includeUDP, procRoot, byInode);
        out.insert(out.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    return ListeningSocket::deduplicated(std::move(out));
}

}  // namespace zentrol

#include "zentrol/platform/ListeningSocketReader.h"

#include <unordered_map>

#include "core/common/AtomicFile.h"
#include "core/common/Utf8.h"

namespace zentrol {
namespace {

std::string processName(const std::string& procRoot, int32_t pid)
{
    const auto file = AtomicFile::read(procRoot + "/" + std::to_string(pid) + "/comm", 4096);
    if (!file.bytes) return {};
    std::string name = *file.bytes;
    if (name.ends_with('\n')) name.pop_back();
    return Utf8::sanitized(name);
}

}  // namespace

std::vector<ListeningSocket> ListeningSocketReader::read(bool includeUDP, const std::string& procRoot)
{
    const auto sockets = InetSocketReader::listening(
        procRoot == "/proc" ? InetSocketReader::readAll() : InetSocketReader::readProcTables(procRoot), includeUDP);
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
        if (!s.isListening() || s.inode == 0) continue;
        const auto holders = owners.pidsByInode.find(s.inode);
        if (holders == owners.pidsByInode.end()) continue;
        std::string address = s.localAddress;
        if (s.ipVersion == 6 && address == "::" && s.v6Only == false) address = "*";
        for (const int32_t pid : holders->second) {
            auto [it, inserted] = names.try_emplace(pid);
            if (inserted) it->second = processName(procRoot, pid);
            out.push_back({pid, it->second, s.localPort,
                           s.protocol == InetSocket::Protocol::tcp ? SocketProtocol::tcp : SocketProtocol::udp, address,
                           s.ipVersion == 6});
        }
    }
    return ListeningSocket::deduplicated(std::move(out));
}

}  // namespace zentrol

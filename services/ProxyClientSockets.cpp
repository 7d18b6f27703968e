#include "services/ProxyClientSockets.h"

#include "core/common/AtomicFile.h"
#include "core/common/Utf8.h"
#include "platform/linux/InetSocketReader.h"
#include "platform/linux/SocketOwnerIndex.h"

namespace zentrol {

std::vector<ProxyClientSocket> ProxyClientSockets::read(uint16_t proxyPort, const std::vector<uint16_t>& clientPorts,
                                                        SocketOwnerIndex& owners, const std::string& procRoot)
{
    std::vector<ProxyClientSocket> out;
    if (proxyPort == 0 || clientPorts.empty()) return out;
    InetSocketReader::TCPLookup lookup;
    std::vector<std::pair<ProxyClientSocket, InetSocket>> found;
    std::vector<uint64_t> inodes;
    for (const uint16_t port : clientPorts) {
        // The proxy listens on IPv4 loopback. The kernel finds a client's
        // socket by the IPv4 ends whether it is IPv4 or IPv6 holding mapped
        // addresses.
        auto socket = lookup.find({"127.0.0.1", port, "127.0.0.1", proxyPort});
        if (!socket || !socket->inode || socket->state != static_cast<uint8_t>(InetSocket::State::established))
            continue;
        inodes.push_back(socket->inode);
        found.push_back({ProxyClientSocket{port, socket->inode, {}}, std::move(*socket)});
    }
    const auto holders = owners.owners(inodes);
    for (auto& [client, socket] : found) {
        if (const auto it = holders.find(client.inode); it != holders.end())
            for (const int32_t pid : it->second) {
                NetworkConnection c;
                c.pid = pid;
                if (const auto comm = AtomicFile::read(procRoot + "/" + std::to_string(pid) + "/comm", 4096)) {
                    std::string_view name = comm->bytes;
                    if (name.ends_with('\n')) name.remove_suffix(1);
                    c.processName = Utf8::sanitized(name);
                }
                c.proto = TransportProtocol::tcp;
                c.ipVersion = socket.ipVersion;
                c.local = NetworkEndpoint{socket.localAddress, socket.localPort};
                c.remote = NetworkEndpoint{socket.remoteAddress, socket.remotePort};
                c.state = ConnectionState::established;
                client.holders.push_back(std::move(c));
            }
        out.push_back(std::move(client));
    }
    return out;
}

}  // namespace zentrol

#include "platform/linux/InetSocketReader.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <charconv>
#include <cstring>

#include "core/common/AtomicFile.h"
#include "core/network/diagnostics/ToolOutputLines.h"
#include "platform/linux/FileDescriptor.h"
#include "platform/linux/ProcFiles.h"

namespace zentrol {
namespace {

constexpr uint64_t tableCap = 256ull << 20;

std::string numericAddress(int family, const void* bytes)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (!inet_ntop(family, bytes, text, sizeof text)) return {};
    return text;
}

template <class T>
bool hexValue(std::string_view text, T& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return ec == std::errc() && end == text.data() + text.size();
}

// "0100007F:1F90": the address words as the kernel printed them (in host
// order) and the port.
bool parseEndpoint(std::string_view text, int ipVersion, std::string& address, uint16_t& port)
{
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view hex = text.substr(0, colon);
    if (!hexValue(text.substr(colon + 1), port)) return false;
    const size_t words = ipVersion == 4 ? 1 : 4;
    if (hex.size() != words * 8) return false;
    uint32_t raw[4] = {};
    for (size_t i = 0; i < words; ++i)
        if (!hexValue(hex.substr(i * 8, 8), raw[i])) return false;
    address = numericAddress(ipVersion == 4 ? AF_INET : AF_INET6, raw);
    return !address.empty();
}

// The counters of a tcp_info attribute, when it is long enough to hold them
// (older kernels send a shorter structure).
std::optional<InetSocket::TCPCounters> tcpCounters(const rtattr* attribute)
{
    constexpr size_t needed = offsetof(tcp_info, tcpi_bytes_received) + sizeof(tcp_info::tcpi_bytes_received);
    if (RTA_PAYLOAD(attribute) < needed) return std::nullopt;
    tcp_info info{};
    std::memcpy(&info, RTA_DATA(attribute), std::min<size_t>(RTA_PAYLOAD(attribute), sizeof info));
    return InetSocket::TCPCounters{info.tcpi_bytes_received, info.tcpi_bytes_acked, info.tcpi_rtt};
}

// The socket a sock_diag answer describes (its length already checked).
InetSocket socketOf(const nlmsghdr* h, InetSocket::Protocol protocol, bool counters)
{
    const auto* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
    InetSocket s;
    s.protocol = protocol;
    s.ipVersion = m->idiag_family == AF_INET6 ? 6 : 4;
    s.localAddress = numericAddress(m->idiag_family, m->id.idiag_src);
    s.localPort = ntohs(m->id.idiag_sport);
    s.remoteAddress = numericAddress(m->idiag_family, m->id.idiag_dst);
    s.remotePort = ntohs(m->id.idiag_dport);
    s.state = m->idiag_state;
    s.inode = m->idiag_inode;
    s.uid = m->idiag_uid;
    s.boundInterfaceIndex = m->id.idiag_if;
    int attributesLength = static_cast<int>(h->nlmsg_len - NLMSG_LENGTH(sizeof(inet_diag_msg)));
    for (auto* a = reinterpret_cast<rtattr*>(const_cast<inet_diag_msg*>(m) + 1); RTA_OK(a, attributesLength);
         a = RTA_NEXT(a, attributesLength))
        if (a->rta_type == INET_DIAG_SKV6ONLY && RTA_PAYLOAD(a) >= 1)
            s.v6Only = *static_cast<const uint8_t*>(RTA_DATA(a)) != 0;
        else if (a->rta_type == INET_DIAG_INFO && counters)
            s.tcp = tcpCounters(a);
    return s;
}

// Sends a dump request; false when the kernel cannot take it.
template <class Request>
bool sendDumpRequest(int sock, uint16_t type, const Request& request)
{
    struct {
        nlmsghdr header;
        Request request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = type;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.header.nlmsg_seq = 1;
    message.request = request;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    return ::sendto(sock, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) >= 0;
}

// One dump of sock_diag for a family and protocol, of the sockets in the
// given states (a bit per state); none when the kernel cannot answer it (no
// udp_diag module, a sandbox without netlink). AF_UNSPEC asks for the TCP
// sockets of both families in one walk of the kernel's table (the older
// request that still carries the family), where two requests walk it twice.
std::optional<std::vector<InetSocket>> dump(int family, InetSocket::Protocol protocol, bool withTCPCounters,
                                            uint32_t states = ~0u)
{
    const FileDescriptor sock(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (sock.get() < 0) return std::nullopt;
    const bool counters = withTCPCounters && protocol == InetSocket::Protocol::tcp;
    const auto extensions = static_cast<uint8_t>(counters ? 1u << (INET_DIAG_INFO - 1) : 0u);
    uint16_t replyType = SOCK_DIAG_BY_FAMILY;
    if (family == AF_UNSPEC) {
        if (protocol != InetSocket::Protocol::tcp) return std::nullopt;
        inet_diag_req request{};
        request.idiag_family = AF_UNSPEC;
        request.idiag_ext = extensions;
        request.idiag_states = states;
        replyType = TCPDIAG_GETSOCK;
        if (!sendDumpRequest(sock.get(), replyType, request)) return std::nullopt;
    } else {
        inet_diag_req_v2 request{};
        request.sdiag_family = static_cast<uint8_t>(family);
        request.sdiag_protocol = protocol == InetSocket::Protocol::tcp ? IPPROTO_TCP : IPPROTO_UDP;
        request.idiag_states = states;
        request.idiag_ext = extensions;
        if (!sendDumpRequest(sock.get(), SOCK_DIAG_BY_FAMILY, request)) return std::nullopt;
    }

    std::vector<InetSocket> out;
    alignas(nlmsghdr) char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(sock.get(), buffer, sizeof buffer, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) return std::nullopt;
        auto remaining = static_cast<unsigned int>(n);
        for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, remaining); h = NLMSG_NEXT(h, remaining)) {
            if (h->nlmsg_type == NLMSG_DONE) return out;
            if (h->nlmsg_type == NLMSG_ERROR) return std::nullopt;
            if (h->nlmsg_type != replyType || h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) continue;
            out.push_back(socketOf(h, protocol, counters));
        }
    }
}

const char* tableName(InetSocket::Protocol protocol, int ipVersion)
{
    if (protocol == InetSocket::Protocol::tcp) return ipVersion == 4 ? "tcp" : "tcp6";
    return ipVersion == 4 ? "udp" : "udp6";
}

std::vector<InetSocket> readTable(const std::string& procRoot, InetSocket::Protocol protocol, int ipVersion)
{
    const auto file = AtomicFile::read(procRoot + "/net/" + tableName(protocol, ipVersion), tableCap);
    if (!file) return {};
    return InetSocketReader::parseProcTable(file->bytes, protocol, ipVersion);
}

bool isNumber(const char* name)
{
    if (!*name) return false;
    for (const char* p = name; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

// Calls `each` with the inode of every socket among the open files of a
// process; how many files it has open.
template <class F>
size_t forEachSocketInode(const std::string& fdFolder, F&& each)
{
    DIR* dir = ::opendir(fdFolder.c_str());
    if (!dir) return 0;
    char target[64];
    size_t files = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isNumber(entry->d_name)) continue;
        ++files;
        // Relative to the open folder: the path is not walked again per file.
        const ssize_t n = ::readlinkat(::dirfd(dir), entry->d_name, target, sizeof target - 1);
        if (n <= 9) continue;
        const std::string_view text(target, static_cast<size_t>(n));
        if (!text.starts_with("socket:[") || !text.ends_with(']')) continue;
        uint64_t inode = 0;
        const auto digits = text.substr(8, text.size() - 9);
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), inode);
        if (ec == std::errc() && end == digits.data() + digits.size()) each(inode);
    }
    ::closedir(dir);
    return files;
}

}  // namespace

bool InetSocket::isListening() const
{
    if (protocol == Protocol::tcp) return state == static_cast<uint8_t>(State::listen);
    return localPort != 0 && remotePort == 0;
}

std::vector<InetSocket> InetSocketReader::readAll(bool withTCPCounters)
{
    std::vector<InetSocket> out = readProtocol(InetSocket::Protocol::tcp, withTCPCounters);
    auto udp = readProtocol(InetSocket::Protocol::udp, withTCPCounters);
    out.insert(out.end(), std::make_move_iterator(udp.begin()), std::make_move_iterator(udp.end()));
    return out;
}

namespace {

// The TCP sockets of both families from one walk, IPv4 first as the
// separate dumps give them; none when the kernel refuses the request.
std::optional<std::vector<InetSocket>> dumpBothTCP(bool withTCPCounters, uint32_t states = ~0u)
{
    auto all = dump(AF_UNSPEC, InetSocket::Protocol::tcp, withTCPCounters, states);
    if (all) std::stable_partition(all->begin(), all->end(), [](const InetSocket& s) { return s.ipVersion == 4; });
    return all;
}

}  // namespace

std::vector<InetSocket> InetSocketReader::readProtocol(InetSocket::Protocol protocol, bool withTCPCounters)
{
    if (protocol == InetSocket::Protocol::tcp)
        if (auto both = dumpBothTCP(withTCPCounters)) return std::move(*both);
    std::vector<InetSocket> out;
    for (const int version : {4, 6}) {
        auto part = dump(version == 4 ? AF_INET : AF_INET6, protocol, withTCPCounters);
        if (!part) part = readTable("/proc", protocol, version);
        out.insert(out.end(), std::make_move_iterator(part->begin()), std::make_move_iterator(part->end()));
    }
    return out;
}

std::vector<InetSocket> InetSocketReader::read(const std::string& procRoot)
{
    return procRoot == "/proc" ? readAll() : readProcTables(procRoot);
}

std::vector<InetSocket> InetSocketReader::readListening(bool includeUDP, const std::string& procRoot)
{
    if (procRoot != "/proc") return listening(readProcTables(procRoot), includeUDP);
    // The kernel leaves out TCP sockets in other states, which on a busy
    // machine are most of them; UDP only when asked for.
    const uint32_t listen = 1u << static_cast<unsigned>(InetSocket::State::listen);
    std::vector<InetSocket> out;
    if (auto both = dumpBothTCP(false, listen)) out = std::move(*both);
    else
        for (const int version : {4, 6}) {
            auto part = dump(version == 4 ? AF_INET : AF_INET6, InetSocket::Protocol::tcp, false, listen);
            if (!part) part = readTable("/proc", InetSocket::Protocol::tcp, version);
            out.insert(out.end(), std::make_move_iterator(part->begin()), std::make_move_iterator(part->end()));
        }
    if (includeUDP)
        for (const int version : {4, 6}) {
            auto part = dump(version == 4 ? AF_INET : AF_INET6, InetSocket::Protocol::udp, false);
            if (!part) part = readTable("/proc", InetSocket::Protocol::udp, version);
            out.insert(out.end(), std::make_move_iterator(part->begin()), std::make_move_iterator(part->end()));
        }
    return listening(out, includeUDP);
}

std::vector<InetSocket> InetSocketReader::readProcTables(const std::string& procRoot)
{
    std::vector<InetSocket> out;
    for (const auto protocol : {InetSocket::Protocol::tcp, InetSocket::Protocol::udp})
        for (const int version : {4, 6}) {
            auto part = readTable(procRoot, protocol, version);
            out.insert(out.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
        }
    return out;
}

std::vector<InetSocket> InetSocketReader::parseProcTable(std::string_view text, InetSocket::Protocol protocol,
                                                         int ipVersion)
{
    // "0: local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ..."
    // under a header whose first field is "sl".
    std::vector<InetSocket> out;
    for (const auto line : ToolOutputLines::split(text)) {
        const auto f = ToolOutputLines::fields(line);
        if (f.size() < 10 || !f[0].ends_with(':')) continue;
        InetSocket s;
        s.protocol = protocol;
        s.ipVersion = ipVersion;
        if (!parseEndpoint(f[1], ipVersion, s.localAddress, s.localPort)) continue;
        if (!parseEndpoint(f[2], ipVersion, s.remoteAddress, s.remotePort)) continue;
        if (!hexValue(f[3], s.state)) continue;
        auto decimal = [](std::string_view t, auto& v) {
            const auto [e, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
            return ec == std::errc() && e == t.data() + t.size();
        };
        if (!decimal(f[7], s.uid) || !decimal(f[9], s.inode)) continue;
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<InetSocket> InetSocketReader::listening(const std::vector<InetSocket>& sockets, bool includeUDP)
{
    std::vector<InetSocket> out;
    for (const auto& s : sockets)
        if (s.isListening() && (includeUDP || s.protocol == InetSocket::Protocol::tcp)) out.push_back(s);
    return out;
}

InetSocketReader::TCPLookup::TCPLookup() : socket_(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG))
{
    // The kernel answers at once; a second without one is a failure, not a hang.
    const timeval limit{1, 0};
    if (socket_ >= 0) (void)::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

InetSocketReader::TCPLookup::~TCPLookup()
{
    if (socket_ >= 0) ::close(socket_);
}

std::optional<InetSocket> InetSocketReader::TCPLookup::find(const Ends& ends)
{
    if (socket_ < 0) return std::nullopt;
    const bool v6 = ends.localAddress.find(':') != std::string::npos;
    const int family = v6 ? AF_INET6 : AF_INET;
    inet_diag_req_v2 request{};
    request.sdiag_family = static_cast<uint8_t>(family);
    request.sdiag_protocol = IPPROTO_TCP;
    request.idiag_states = ~0u;
    request.id.idiag_sport = htons(ends.localPort);
    request.id.idiag_dport = htons(ends.remotePort);
    if (::inet_pton(family, ends.localAddress.c_str(), request.id.idiag_src) != 1 ||
        ::inet_pton(family, ends.remoteAddress.c_str(), request.id.idiag_dst) != 1)
        return std::nullopt;
    request.id.idiag_cookie[0] = request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.header.nlmsg_seq = ++sequence_;
    message.request = request;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(socket_, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
        return std::nullopt;
    // One answer: the socket, or an error (ENOENT when there is none). An
    // answer to an earlier request that timed out is skipped by its number.
    alignas(nlmsghdr) char buffer[8192];
    for (;;) {
        const ssize_t n = ::recv(socket_, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        auto remaining = static_cast<unsigned int>(n);
        for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, remaining); h = NLMSG_NEXT(h, remaining)) {
            if (h->nlmsg_seq != sequence_) continue;
            if (h->nlmsg_type == NLMSG_ERROR) return std::nullopt;
            if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY || h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                return std::nullopt;
            return socketOf(h, InetSocket::Protocol::tcp, false);
        }
    }
}

SocketOwners SocketOwners::read(const std::string& procRoot, const std::unordered_set<uint64_t>* only)
{
    SocketOwners owners;
    if (only && only->empty()) return owners;  // no socket to look for
    DIR* dir = ::opendir(procRoot.c_str());
    if (!dir) return owners;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isNumber(entry->d_name)) continue;
        int32_t pid = 0;
        const std::string_view name(entry->d_name);
        if (std::from_chars(name.data(), name.data() + name.size(), pid).ec != std::errc() || pid <= 0) continue;
        forEachSocketInode(procRoot + "/" + entry->d_name + "/fd", [&](uint64_t inode) {
            if (only && !only->contains(inode)) return;
            auto& pids = owners.pidsByInode[inode];
            if (std::find(pids.begin(), pids.end(), pid) == pids.end()) pids.push_back(pid);
        });
    }
    ::closedir(dir);
    for (auto& [inode, pids] : owners.pidsByInode) std::sort(pids.begin(), pids.end());
    return owners;
}

std::vector<uint64_t> SocketOwners::socketInodes(int32_t pid, const std::string& procRoot)
{
    std::vector<uint64_t> out;
    const std::string process = procRoot + "/" + std::to_string(pid);
    const size_t files = forEachSocketInode(process + "/fd", [&](uint64_t inode) { out.push_back(inode); });
    // A main thread that exited alone took its open files with it.
    if (files == 0)
        if (const auto thread = ProcFiles::liveThreadFolder(process))
            forEachSocketInode(*thread + "/fd", [&](uint64_t inode) { out.push_back(inode); });
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace zentrol

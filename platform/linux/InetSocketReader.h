#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zentrol {

// One TCP or UDP socket of the machine's network namespace, as the kernel
// reports it.
struct InetSocket {
    enum class Protocol { tcp, udp };
    // The kernel's TCP states; an unconnected UDP socket reads `close`.
    enum class State : uint8_t {
        established = 1, synSent, synReceived, finWait1, finWait2, timeWait, close, closeWait, lastAck, listen, closing
    };

    Protocol protocol = Protocol::tcp;
    int ipVersion = 4;
    std::string localAddress;  // numeric; IPv6 without brackets
    uint16_t localPort = 0;
    std::string remoteAddress;
    uint16_t remotePort = 0;
    uint8_t state = 0;  // a `State` value
    uint64_t inode = 0;  // 0 once no file refers to it (TIME_WAIT)
    uint32_t uid = 0;
    // Whether an IPv6 socket refuses IPv4 peers; known only from sock_diag.
    std::optional<bool> v6Only;
    // The device a socket is bound to (SO_BINDTODEVICE, or a link-local
    // scope); 0 for none. Known only from sock_diag.
    uint32_t boundInterfaceIndex = 0;

    // A TCP socket's own counters from the kernel's tcp_info.
    struct TCPCounters {
        uint64_t bytesReceived = 0;
        uint64_t bytesAcked = 0;  // sent and acknowledged by the peer
        uint32_t rttMicros = 0;   // smoothed round-trip time
        friend bool operator==(const TCPCounters&, const TCPCounters&) = default;
    };
    // Present when asked for and the kernel answered through sock_diag.
    std::optional<TCPCounters> tcp;

    // TCP in LISTEN; UDP bound to a port with no remote port.
    bool isListening() const;

    friend bool operator==(const InetSocket&, const InetSocket&) = default;
};

// Reads the inet sockets of this network namespace.
struct InetSocketReader {
    // NETLINK_SOCK_DIAG (which also tells v6-only), falling back to the
    // /proc/net tables for a family and protocol it cannot dump. With
    // `withTCPCounters`, TCP sockets carry their tcp_info counters.
    static std::vector<InetSocket> readAll(bool withTCPCounters = false);
    // The sockets of one protocol (IPv4 and IPv6), read the same way.
    static std::vector<InetSocket> readProtocol(InetSocket::Protocol protocol, bool withTCPCounters = false);
    // <procRoot>/net/{tcp,tcp6,udp,udp6}: a fixture tree, or /proc/PID for
    // the namespace of another process. Missing tables read as empty.
    static std::vector<InetSocket> readProcTables(const std::string& procRoot);
    // listening(read(procRoot), includeUDP), the kernel asked for those alone.
    static std::vector<InetSocket> readListening(bool includeUDP, const std::string& procRoot = "/proc");
    // readAll() for "/proc", else the tables of a fixture tree.
    static std::vector<InetSocket> read(const std::string& procRoot);
    static std::vector<InetSocket> parseProcTable(std::string_view text, InetSocket::Protocol protocol, int ipVersion);

    static std::vector<InetSocket> listening(const std::vector<InetSocket>& sockets, bool includeUDP);

    // One TCP socket by its two ends, asked of the kernel directly (a hash
    // look-up, not a walk of the table): the socket whose local end is
    // `local` and whose peer is `remote`. Both addresses numeric and of one
    // family. None when there is no such socket or sock_diag can't tell.
    struct Ends {
        std::string localAddress;
        uint16_t localPort = 0;
        std::string remoteAddress;
        uint16_t remotePort = 0;
    };
    class TCPLookup {
    public:
        TCPLookup();
        ~TCPLookup();
        TCPLookup(const TCPLookup&) = delete;
        TCPLookup& operator=(const TCPLookup&) = delete;
        std::optional<InetSocket> find(const Ends& ends);

    private:
        int socket_ = -1;
        uint32_t sequence_ = 0;
    };
};

// Which processes hold which sockets, from the /proc/PID/fd links
// "socket:[inode]". A socket inherited across fork has several holders.
struct SocketOwners {
    std::unordered_map<uint64_t, std::vector<int32_t>> pidsByInode;

    // Processes we may not inspect are skipped. With `only`, other inodes
    // are left out.
    static SocketOwners read(const std::string& procRoot = "/proc",
                             const std::unordered_set<uint64_t>* only = nullptr);
    // The socket inodes among one process's open files.
    static std::vector<uint64_t> socketInodes(int32_t pid, const std::string& procRoot = "/proc");
};

}  // namespace zentrol

// zentrol-bench-forwarder: the floor of any user-space proxy on this machine,
// for the proxy benchmark to measure against. One thread, one epoll set; each
// accepted connection gets a connection to the origin, and bytes are copied
// both ways through a buffer, untouched: no parsing, no recording, no
// rules. (A raw epoll loop on purpose: it is the yardstick, not the product.)
//
//   zentrol-bench-forwarder LISTEN-PORT ORIGIN-PORT
//
// Both on 127.0.0.1. Prints "ready" once it listens; runs until killed.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr size_t bufferSize = 64 * 1024;

// One direction of a relayed connection: bytes read from `from` wait in the
// buffer until `to` takes them.
struct Pipe {
    int from = -1;
    int to = -1;
    std::unique_ptr<char[]> buffer = std::make_unique<char[]>(bufferSize);
    size_t start = 0, end = 0;
    bool readClosed = false;
};

struct Connection {
    Pipe up;    // client → origin
    Pipe down;  // origin → client
    bool closed = false;
};

// What an epoll event names: a connection and which of its sockets.
struct Tag {
    Connection* connection;
    bool client;
};

int listenOn(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4096) != 0) {
        std::perror("listen");
        std::exit(1);
    }
    return fd;
}

int connectTo(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class Forwarder {
public:
    Forwarder(uint16_t listenPort, uint16_t originPort)
        : epoll_(::epoll_create1(EPOLL_CLOEXEC)), listener_(listenOn(listenPort)), originPort_(originPort)
    {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.ptr = nullptr;  // the listener
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &event);
    }

    [[noreturn]] void run()
    {
        std::vector<epoll_event> events(256);
        for (;;) {
            const int n = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), -1);
            for (int i = 0; i < n; ++i) {
                if (!events[i].data.ptr) {
                    acceptAll();
                    continue;
                }
                auto* tag = static_cast<Tag*>(events[i].data.ptr);
                Connection* c = tag->connection;
                if (c->closed) continue;
                // Readable: move what it sent on; writable: drain what waits for it.
                pump(*c, tag->client ? c->up : c->down);
                if (!c->closed) pump(*c, tag->client ? c->down : c->up);
            }
            for (auto& [c, tags] : graveyard_) {
                delete[] tags;
                delete c;
            }
            graveyard_.clear();
        }
    }

private:
    void acceptAll()
    {
        for (;;) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (client < 0) return;
            const int on = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            const int origin = connectTo(originPort_);
            if (origin < 0) {
                ::close(client);
                continue;
            }
            auto* c = new Connection;
            c->up.from = client;
            c->up.to = origin;
            c->down.from = origin;
            c->down.to = client;
            auto* tags = new Tag[2]{{c, true}, {c, false}};
            tags_[c] = tags;
            watch(client, &tags[0]);
            watch(origin, &tags[1]);
        }
    }

    void watch(int fd, Tag* tag)
    {
        epoll_event event{};
        event.events = EPOLLIN | EPOLLOUT | EPOLLET | EPOLLRDHUP;
        event.data.ptr = tag;
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
    }

    // Reads from the pipe's source while its buffer has room and writes to
    // its sink while it takes bytes (edge-triggered: until EAGAIN).
    void pump(Connection& c, Pipe& p)
    {
        for (;;) {
            if (p.start < p.end) {
                const ssize_t w = ::send(p.to, p.buffer.get() + p.start, p.end - p.start, MSG_NOSIGNAL);
                if (w < 0) {
                    if (errno == EAGAIN || errno == EWOULDBLOCK) return;
                    close(c);
                    return;
                }
                p.start += static_cast<size_t>(w);
                if (p.start < p.end) return;
                p.start = p.end = 0;
            }
            if (p.readClosed) {
                ::shutdown(p.to, SHUT_WR);
                return;
            }
            const ssize_t r = ::recv(p.from, p.buffer.get(), bufferSize, 0);
            if (r < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK) return;
                close(c);
                return;
            }
            if (r == 0) {
                p.readClosed = true;
                if (c.up.readClosed && c.down.readClosed) {
                    close(c);
                    return;
                }
                continue;
            }
            p.end = static_cast<size_t>(r);
        }
    }

    void close(Connection& c)
    {
        if (c.closed) return;
        c.closed = true;
        ::close(c.up.from);
        ::close(c.down.from);
        const auto found = tags_.find(&c);
        graveyard_.push_back({&c, found->second});
        tags_.erase(found);
    }

    int epoll_;
    int listener_;
    uint16_t originPort_;
    std::unordered_map<Connection*, Tag*> tags_;
    std::vector<std::pair<Connection*, Tag*>> graveyard_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LISTEN-PORT ORIGIN-PORT\n", argv[0]);
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    Forwarder forwarder(static_cast<uint16_t>(std::atoi(argv[1])), static_cast<uint16_t>(std::atoi(argv[2])));
    std::puts("ready");
    std::fflush(stdout);
    forwarder.run();
}

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "tests/support/TestSupport.h"
#include "platform/linux/InetSocketReader.h"
#include "platform/linux/ListeningSocketReader.h"
#include "platform/linux/SocketOwnerIndex.h"

namespace zentrol {
namespace {

// A fixture /proc: the net tables, and fd links for processes 100 and 200
// (200 is a fork that shares socket 52311).
void makeProcTree(const std::string& root)
{
    for (const char* table : {"tcp", "tcp6", "udp", "udp6"})
        test::writeFile(root + "/net/" + table, test::readFile(test::fixturePath(std::string("proc-net/") + table)));
    const auto link = [&](const std::string& pid, const std::string& fd, const std::string& target) {
        std::filesystem::create_directories(root + "/" + pid + "/fd");
        std::filesystem::create_symlink(target, root + "/" + pid + "/fd/" + fd);
    };
    link("100", "3", "socket:[52311]");
    link("100", "4", "socket:[61000]");
    link("100", "5", "/dev/null");
    link("100", "6", "pipe:[999]");
    link("200", "3", "socket:[52311]");
    link("300", "7", "socket:[7001]");
    test::writeFile(root + "/100/comm", "python3\n");
    test::writeFile(root + "/200/comm", "python3\n");
    test::writeFile(root + "/300/comm", "systemd-resolve\n");
    std::filesystem::create_directories(root + "/self");
}

TEST(InetSocketReader, ParsesTheProcTables)
{
    test::TempDir dir;
    makeProcTree(dir.path());
    const auto sockets = InetSocketReader::readProcTables(dir.path());
    ASSERT_EQ(sockets.size(), 8u);
    const InetSocket& listener = sockets[1];
    EXPECT_EQ(listener.localAddress, "127.0.0.1");
    EXPECT_EQ(listener.localPort, 30001);
    EXPECT_EQ(listener.state, static_cast<uint8_t>(InetSocket::State::listen));
    EXPECT_EQ(listener.uid, 1000u);
    EXPECT_EQ(listener.inode, 52311u);
    EXPECT_EQ(listener.v6Only, std::nullopt);
    EXPECT_EQ(sockets[2].remotePort, 50000);
    EXPECT_EQ(sockets[3].inode, 0u);
    EXPECT_EQ(sockets[4].localAddress, "::");
    EXPECT_EQ(sockets[5].localAddress, "::1");
    EXPECT_EQ(sockets[5].localPort, 8080);
    EXPECT_EQ(sockets[6].localAddress, "127.0.0.53");
    EXPECT_EQ(sockets[7].remoteAddress, "8.8.8.8");

    const auto tcpOnly = InetSocketReader::listening(sockets, false);
    EXPECT_EQ(tcpOnly.size(), 4u);
    EXPECT_EQ(InetSocketReader::listening(sockets, true).size(), 5u);
    EXPECT_TRUE(InetSocketReader::readProcTables(dir.path() + "/missing").empty());
}

TEST(SocketOwners, MapsInodesToEveryHolder)
{
    test::TempDir dir;
    makeProcTree(dir.path());
    const auto owners = SocketOwners::read(dir.path());
    EXPECT_EQ(owners.pidsByInode.at(52311), (std::vector<int32_t>{100, 200}));
    EXPECT_EQ(owners.pidsByInode.at(61000), (std::vector<int32_t>{100}));
    EXPECT_EQ(owners.pidsByInode.count(999), 0u);
    EXPECT_EQ(SocketOwners::socketInodes(100, dir.path()), (std::vector<uint64_t>{52311, 61000}));
    const std::unordered_set<uint64_t> only{7001};
    EXPECT_EQ(SocketOwners::read(dir.path(), &only).pidsByInode.size(), 1u);
}

TEST(ListeningSocketReader, NamesSocketsByTheirProcesses)
{
    test::TempDir dir;
    makeProcTree(dir.path());
    const auto list = ListeningSocketReader::read(true, dir.path());
    std::vector<std::string> ids;
    for (const auto& s : list) ids.push_back(s.id() + " " + s.processName);
    EXPECT_EQ(ids, (std::vector<std::string>{"300-UDP-127.0.0.53-53 systemd-resolve", "100-TCP-*-3000 python3",
                                             "100-TCP-127.0.0.1-30001 python3", "200-TCP-127.0.0.1-30001 python3"}));
}

TEST(ListeningSocketReader, WildcardsReadAsAnyAddressAndDualStackAsIPv4)
{
    struct Case {
        int version;
        std::string address;
        std::optional<bool> v6Only;
        std::string text;
        bool isIPv6;
    };
    const std::vector<Case> cases{{4, "0.0.0.0", std::nullopt, "*", false},
                                  {6, "::", false, "*", false},
                                  {6, "::", true, "*", true},
                                  {6, "::", std::nullopt, "*", true},
                                  {6, "::1", true, "::1", true},
                                  {4, "", std::nullopt, "*", false},
                                  {4, "127.0.0.1", std::nullopt, "127.0.0.1", false}};
    for (const auto& c : cases) {
        InetSocket s;
        s.ipVersion = c.version;
        s.localAddress = c.address;
        s.remoteAddress = "10.0.0.9";
        s.v6Only = c.v6Only;
        EXPECT_EQ(ListeningSocketReader::addressText(s, true), std::make_pair(c.text, c.isIPv6)) << c.address;
        EXPECT_EQ(ListeningSocketReader::addressText(s, false).first, "10.0.0.9");
    }

    InetSocket v6;
    v6.protocol = InetSocket::Protocol::tcp;
    v6.ipVersion = 6;
    v6.localAddress = "::";
    v6.localPort = 3000;
    v6.state = static_cast<uint8_t>(InetSocket::State::listen);
    v6.inode = 5;
    v6.v6Only = false;
    SocketOwners owners;
    owners.pidsByInode[5] = {42};
    const auto list = ListeningSocketReader::build({v6}, owners, "/nonexistent");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].endpointText(), "*:3000");
    v6.localPort = 0;
    EXPECT_TRUE(ListeningSocketReader::build({v6}, owners, "/nonexistent").empty()) << "no port, nothing to reach";
}

TEST(ListeningSocketReader, OneProcessAndSeveral)
{
    test::TempDir dir;
    makeProcTree(dir.path());
    const auto ids = [](const std::vector<ListeningSocket>& list) {
        std::vector<std::string> out;
        for (const auto& s : list) out.push_back(s.id() + " " + s.processName);
        return out;
    };
    EXPECT_EQ(ids(ListeningSocketReader::ofProcess(100, "given", false, dir.path())),
              (std::vector<std::string>{"100-TCP-127.0.0.1-30001 given", "100-TCP-*-3000 given"}));
    EXPECT_EQ(ids(ListeningSocketReader::ofProcess(300, "r", false, dir.path())), std::vector<std::string>{})
        << "UDP only when asked for";
    EXPECT_EQ(ids(ListeningSocketReader::ofProcess(300, "r", true, dir.path())),
              std::vector<std::string>{"300-UDP-127.0.0.53-53 r"});
    EXPECT_EQ(ids(ListeningSocketReader::ofProcesses({{0, "kernel"}, {200, "b"}, {-1, "x"}, {100, "a"}}, true,
                                                     dir.path())),
              (std::vector<std::string>{"100-TCP-*-3000 a", "100-TCP-127.0.0.1-30001 a", "200-TCP-127.0.0.1-30001 b"}));
    EXPECT_TRUE(ListeningSocketReader::ofProcesses({{0, "kernel"}}, true, "/nonexistent").empty());
}

struct Socket {
    int fd;
    explicit Socket(int domain, int type) : fd(::socket(domain, type | SOCK_CLOEXEC, 0)) {}
    ~Socket() { ::close(fd); }
    uint64_t inode() const
    {
        struct stat st{};
        ::fstat(fd, &st);
        return st.st_ino;
    }
};

// Binds a TCP socket to 127.0.0.1 on a port the system picks and listens;
// its address, or none when that failed.
std::optional<sockaddr_in> listenOnLoopback(const Socket& socket)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(socket.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(socket.fd, 1) != 0)
        return std::nullopt;
    socklen_t len = sizeof a;
    ::getsockname(socket.fd, reinterpret_cast<sockaddr*>(&a), &len);
    return a;
}

TEST(InetSocketReader, FindsThisProcessesOwnSocketsLive)
{
    Socket tcp(AF_INET, SOCK_STREAM);
    const auto listening = listenOnLoopback(tcp);
    ASSERT_TRUE(listening);
    const sockaddr_in a = *listening;

    Socket udp6(AF_INET6, SOCK_DGRAM);
    int on = 1;
    ::setsockopt(udp6.fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    sockaddr_in6 b{};
    b.sin6_family = AF_INET6;
    b.sin6_addr = in6addr_loopback;
    const bool haveIPv6 = ::bind(udp6.fd, reinterpret_cast<sockaddr*>(&b), sizeof b) == 0;

    const auto all = InetSocketReader::readAll();
    const auto find = [&](uint64_t inode) -> const InetSocket* {
        for (const auto& s : all)
            if (s.inode == inode) return &s;
        return nullptr;
    };
    const InetSocket* listener = find(tcp.inode());
    ASSERT_TRUE(listener);
    EXPECT_EQ(listener->localAddress, "127.0.0.1");
    EXPECT_EQ(listener->localPort, ntohs(a.sin_port));
    EXPECT_TRUE(listener->isListening());
    EXPECT_EQ(listener->uid, ::getuid());
    if (haveIPv6) {
        const InetSocket* bound = find(udp6.inode());
        ASSERT_TRUE(bound);
        EXPECT_EQ(bound->localAddress, "::1");
        EXPECT_EQ(bound->protocol, InetSocket::Protocol::udp);
        // Only sock_diag tells; the /proc tables leave it unknown.
        EXPECT_TRUE(bound->v6Only.value_or(true));
    }

    const auto owners = SocketOwners::read();
    EXPECT_EQ(owners.pidsByInode.at(tcp.inode()), (std::vector<int32_t>{::getpid()}));
}

// TCP sockets of both families come from one walk of the kernel's table:
// IPv4 ones first, each once, the connected ones with their byte counts.
TEST(InetSocketReader, ReadsTCPOfBothFamiliesTogether)
{
    Socket listener4(AF_INET, SOCK_STREAM);
    ASSERT_TRUE(listenOnLoopback(listener4));

    Socket listener6(AF_INET6, SOCK_STREAM);
    sockaddr_in6 b{};
    b.sin6_family = AF_INET6;
    b.sin6_addr = in6addr_loopback;
    if (::bind(listener6.fd, reinterpret_cast<sockaddr*>(&b), sizeof b) != 0) GTEST_SKIP() << "no IPv6 loopback";
    ASSERT_EQ(::listen(listener6.fd, 1), 0);
    socklen_t len = sizeof b;
    ::getsockname(listener6.fd, reinterpret_cast<sockaddr*>(&b), &len);
    Socket client6(AF_INET6, SOCK_STREAM);
    ASSERT_EQ(::connect(client6.fd, reinterpret_cast<sockaddr*>(&b), sizeof b), 0);
    const int server6 = ::accept(listener6.fd, nullptr, nullptr);
    ASSERT_GE(server6, 0);
    ASSERT_EQ(::write(client6.fd, "hello", 5), 5);
    char got[5];
    ASSERT_EQ(::read(server6, got, 5), 5);

    struct stat accepted{};
    ::fstat(server6, &accepted);
    const auto all = InetSocketReader::readProtocol(InetSocket::Protocol::tcp, true);
    ::close(server6);
    const auto count = [&](uint64_t inode) {
        return std::count_if(all.begin(), all.end(), [&](const InetSocket& s) { return s.inode == inode; });
    };
    EXPECT_EQ(count(listener4.inode()), 1);
    EXPECT_EQ(count(listener6.inode()), 1);
    EXPECT_TRUE(std::is_partitioned(all.begin(), all.end(), [](const InetSocket& s) { return s.ipVersion == 4; }));
    const auto server = std::find_if(all.begin(), all.end(), [&](const InetSocket& s) { return s.inode == accepted.st_ino; });
    ASSERT_NE(server, all.end());
    EXPECT_EQ(server->ipVersion, 6);
    ASSERT_TRUE(server->tcp);
    EXPECT_EQ(server->tcp->bytesReceived, 5u);

    std::vector<uint64_t> listening;
    for (const auto& s : InetSocketReader::readListening(false)) listening.push_back(s.inode);
    EXPECT_NE(std::find(listening.begin(), listening.end(), listener4.inode()), listening.end());
    EXPECT_NE(std::find(listening.begin(), listening.end(), listener6.inode()), listening.end());
    EXPECT_EQ(std::find(listening.begin(), listening.end(), client6.inode()), listening.end());
}

// One connected socket is asked for by its two ends, in both directions,
// without walking the table; ends nobody has, or that don't parse, give none.
TEST(InetSocketReader, LooksUpOneTCPSocketByItsEnds)
{
    Socket listener(AF_INET, SOCK_STREAM);
    const auto listening = listenOnLoopback(listener);
    ASSERT_TRUE(listening);
    Socket client(AF_INET, SOCK_STREAM);
    ASSERT_EQ(::connect(client.fd, reinterpret_cast<const sockaddr*>(&*listening), sizeof *listening), 0);
    const int accepted = ::accept(listener.fd, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    struct stat server{};
    ::fstat(accepted, &server);
    sockaddr_in own{};
    socklen_t len = sizeof own;
    ::getsockname(client.fd, reinterpret_cast<sockaddr*>(&own), &len);
    const uint16_t clientPort = ntohs(own.sin_port), serverPort = ntohs(listening->sin_port);

    InetSocketReader::TCPLookup lookup;
    const auto found = lookup.find({"127.0.0.1", clientPort, "127.0.0.1", serverPort});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->inode, client.inode());
    EXPECT_EQ(found->state, static_cast<uint8_t>(InetSocket::State::established));
    EXPECT_EQ(found->uid, ::getuid());
    const auto other = lookup.find({"127.0.0.1", serverPort, "127.0.0.1", clientPort});
    ASSERT_TRUE(other);
    EXPECT_EQ(other->inode, server.st_ino);
    EXPECT_FALSE(lookup.find({"127.0.0.1", clientPort, "127.0.0.1", static_cast<uint16_t>(serverPort + 1)}));
    EXPECT_FALSE(lookup.find({"not an address", clientPort, "127.0.0.1", serverPort}));
    const auto mapped = lookup.find({"::ffff:127.0.0.1", clientPort, "::ffff:127.0.0.1", serverPort});
    ASSERT_TRUE(mapped) << "IPv4 ends written as IPv6 name the same socket";
    EXPECT_EQ(mapped->inode, client.inode());
    ::close(accepted);
}

// A fixture /proc whose processes can be given sockets as a test goes on.
class OwnerTree {
public:
    OwnerTree() { std::filesystem::create_directories(dir.path()); }
    void give(int32_t pid, int fd, uint64_t inode)
    {
        const std::string folder = dir.path() + "/" + std::to_string(pid) + "/fd";
        std::filesystem::create_directories(folder);
        std::filesystem::create_symlink("socket:[" + std::to_string(inode) + "]", folder + "/" + std::to_string(fd));
    }
    void start(int32_t pid) { std::filesystem::create_directories(dir.path() + "/" + std::to_string(pid) + "/fd"); }
    void end(int32_t pid) { std::filesystem::remove_all(dir.path() + "/" + std::to_string(pid)); }
    // Another process takes the pid of one that ended: its folder is made
    // while the old one still stands, so it is another, as the kernel's is.
    void reuse(int32_t pid)
    {
        const std::string folder = dir.path() + "/" + std::to_string(pid);
        std::filesystem::create_directories(folder + ".next/fd");
        std::filesystem::remove_all(folder);
        std::filesystem::rename(folder + ".next", folder);
    }
    std::string path() const { return dir.path(); }

private:
    test::TempDir dir;
};

TEST(SocketOwnerIndex, FindsNewSocketsWithoutReadingEveryProcessAgain)
{
    OwnerTree tree;
    for (int32_t pid = 1; pid <= 40; ++pid) tree.start(pid);
    tree.give(10, 3, 1000);
    tree.give(11, 3, 1000);  // inherited across a fork
    tree.give(20, 4, 2000);
    ManualClock clock;
    SocketOwnerIndex index(clock, tree.path());
    const auto holders = [&](uint64_t inode) {
        const auto found = index.owners({inode});
        const auto it = found.find(inode);
        return it == found.end() ? std::vector<int32_t>{} : it->second;
    };

    // The first look reads every process once; the sockets it saw are known.
    EXPECT_EQ(holders(1000), (std::vector<int32_t>{10, 11}));
    EXPECT_EQ(index.fullScans(), 1);
    EXPECT_EQ(holders(2000), (std::vector<int32_t>{20}));
    EXPECT_EQ(index.fullScans(), 1);
    const int afterFirst = index.processScans();

    struct Step {
        const char* name;
        std::function<void()> change;
        uint64_t inode;
        std::vector<int32_t> expected;
        int processScansAtMost;
    };
    const std::vector<Step> steps{
        {"a holder opens another socket: only the holders are read", [&] { tree.give(10, 5, 1001); }, 1001, {10}, 3},
        {"a process that just started", [&] {
             tree.start(50);
             tree.give(50, 3, 5000);
         }, 5000, {50}, 5},
        {"the same socket again: nothing is read", [] {}, 5000, {50}, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        const int before = index.processScans();
        EXPECT_EQ(holders(step.inode), step.expected);
        EXPECT_LE(index.processScans() - before, step.processScansAtMost);
        EXPECT_EQ(index.fullScans(), 1);
    }
    EXPECT_GE(afterFirst, 40);

    // An old process that held nothing before is found by the next pass
    // over every process, no sooner than its interval allows.
    clock.advance(SocketOwnerIndex::recentSeconds + 1);
    tree.give(30, 7, 3000);
    (void)holders(1000);
    clock.advance(1);
    EXPECT_EQ(holders(3000), (std::vector<int32_t>{30}));
    EXPECT_EQ(index.fullScans(), 2);

    // A socket nobody can be found for doesn't start a pass at every look.
    clock.advance(SocketOwnerIndex::defaultFullScanSeconds);
    EXPECT_TRUE(holders(9999).empty());
    EXPECT_EQ(index.fullScans(), 3);
    clock.advance(SocketOwnerIndex::defaultFullScanSeconds);
    EXPECT_TRUE(holders(9999).empty());
    EXPECT_EQ(index.fullScans(), 3);

    // A holder that is gone: forgotten, the socket's new holder is found.
    tree.end(20);
    tree.start(60);
    tree.give(60, 3, 2000);
    index.forget(2000);
    EXPECT_EQ(holders(2000), (std::vector<int32_t>{60}));
}

// Noted before the first look-up, the processes running then count as old,
// so a socket of one started after is found in its own open files; one of
// an old process still is, by a pass over every process.
TEST(SocketOwnerIndex, AfterNotingWhatRunsFindsANewProcessesSocketInItsOwnFiles)
{
    OwnerTree tree;
    for (int32_t pid = 1; pid <= 40; ++pid) tree.start(pid);
    tree.give(12, 3, 1200);
    ManualClock clock;
    SocketOwnerIndex index(clock, tree.path());
    index.notePresent();
    EXPECT_EQ(index.processScans(), 0) << "noting reads no process's files";

    tree.start(41);
    tree.give(41, 4, 4100);
    const auto found = index.owners({4100});
    ASSERT_TRUE(found.contains(4100));
    EXPECT_EQ(found.at(4100), (std::vector<int32_t>{41}));
    EXPECT_EQ(index.fullScans(), 0);
    EXPECT_EQ(index.processScans(), 1);

    const auto old = index.owners({1200});
    ASSERT_TRUE(old.contains(1200));
    EXPECT_EQ(old.at(1200), (std::vector<int32_t>{12}));
    EXPECT_EQ(index.fullScans(), 1);
}

// Pids wrap on a busy machine: a client given the pid of a process that ran
// at the last look is new all the same, found in its own files at once,
// not left unnamed until the next pass over every process is due.
TEST(SocketOwnerIndex, AProcessThatTookAnEndedProcesssPidIsFoundAsNew)
{
    OwnerTree tree;
    for (int32_t pid = 1; pid <= 40; ++pid) tree.start(pid);
    tree.give(12, 3, 1200);
    ManualClock clock;
    // Passes over every process only at the first look.
    SocketOwnerIndex index(clock, tree.path(), 3600);
    ASSERT_TRUE(index.owners({1200}).contains(1200));
    ASSERT_EQ(index.fullScans(), 1);

    clock.advance(1);
    tree.reuse(30);
    tree.give(30, 4, 3000);
    const int before = index.processScans();
    const auto found = index.owners({3000});
    ASSERT_TRUE(found.contains(3000)) << "missed until the next pass over every process";
    EXPECT_EQ(found.at(3000), (std::vector<int32_t>{30}));
    EXPECT_EQ(index.fullScans(), 1);
    EXPECT_LE(index.processScans() - before, 2);

    // Listed again as the same process, it is new no longer: a socket no
    // one holds is looked for in the two holders' files alone.
    clock.advance(SocketOwnerIndex::recentSeconds + 1);
    const int again = index.processScans();
    EXPECT_TRUE(index.owners({9999}).empty());
    EXPECT_EQ(index.processScans(), again + 2);
}

// Of the processes that started lately, those holding the fewest
// descriptors are read first, and of those the newest: a new connection's
// client has most often just started and holds a few, while the others may
// hold thousands each.
TEST(SocketOwnerIndex, AmongTheProcessesThatStartedLatelyTheLeastBusyAndNewestAreReadFirst)
{
    const struct {
        const char* name;
        std::function<void(OwnerTree&)> start;
        uint64_t inode;
        int32_t pid;
    } clients[] = {
        {"one more, started after those", [](OwnerTree& tree) { tree.give(71, 4, 7100); }, 7100, 71},
        {"one started beside a newer one holding many descriptors",
         [](OwnerTree& tree) {
             tree.give(71, 3, 7100);
             for (int fd = 3; fd < 40; ++fd) tree.give(72, fd, 720'000 + static_cast<uint64_t>(fd));
         },
         7100, 71},
    };
    for (const auto& client : clients) {
        SCOPED_TRACE(client.name);
        OwnerTree tree;
        for (int32_t pid = 1; pid <= 40; ++pid) tree.start(pid);
        ManualClock clock;
        SocketOwnerIndex index(clock, tree.path());
        index.notePresent();
        // Thirty that started lately, listed as new by a look for a socket
        // nobody holds.
        for (int32_t pid = 41; pid <= 70; ++pid) tree.give(pid, 3, static_cast<uint64_t>(pid) * 100);
        EXPECT_FALSE(index.owners({9999}).contains(9999));
        clock.advance(1);
        client.start(tree);
        const int before = index.processScans();
        const auto found = index.owners({client.inode});
        ASSERT_TRUE(found.contains(client.inode));
        EXPECT_EQ(found.at(client.inode), (std::vector<int32_t>{client.pid}));
        EXPECT_EQ(index.processScans() - before, 1) << "only the client's files are read";
        EXPECT_EQ(index.fullScans(), 1) << "for the socket nobody holds alone";
    }
}

}  // namespace
}  // namespace zentrol

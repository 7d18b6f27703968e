// The nettop stand-in: its text goes through the unchanged core parsers,
// from made-up sockets and from a real download over loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "core/network/LsofConnectionParser.h"
#include "core/network/NettopConnectionParser.h"
#include "core/network/NettopParser.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "platform/tools/NettopStandIn.h"
#include "services/ProcessNetworkSampler.h"
#include "platform/linux/ToolTable.h"
#include "platform/linux/LinuxToolRunner.h"

namespace zentrol {
namespace {

const ToolTable bundleTools(std::string(ZENTROL_BUNDLE_OUTPUT) + "/Helpers/tools");

ToolResult runMacTool(const std::string& path, const std::vector<std::string>& arguments)
{
    ToolRequest request;
    request.path = path;
    request.arguments = arguments;
    request.timeoutSeconds = 20;
    return LinuxToolRunner::shared().run(bundleTools.resolve(request));
}

InetSocket tcp(std::string local, uint16_t localPort, std::string remote, uint16_t remotePort, InetSocket::State state,
               std::optional<InetSocket::TCPCounters> counters)
{
    InetSocket s;
    s.localAddress = std::move(local);
    s.localPort = localPort;
    s.remoteAddress = std::move(remote);
    s.remotePort = remotePort;
    s.state = static_cast<uint8_t>(state);
    s.tcp = counters;
    return s;
}

TEST(NettopStandIn, ArgumentsOfBothReadings)
{
    std::string error;
    auto options = NettopStandIn::parseArguments(NettopConnectionParser::arguments(), error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(*options,
              (NettopStandIn::Options{false, {"interface", "state", "bytes_in", "bytes_out", "rtt_avg"}}));
    options = NettopStandIn::parseArguments(NettopParser::arguments(), error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(*options, (NettopStandIn::Options{true, {"bytes_in", "bytes_out"}}));
    // nettop prints its columns in its own order.
    options = NettopStandIn::parseArguments({"-L", "1", "-J", "rtt_avg,time,bytes_in"}, error);
    EXPECT_EQ(options->columns, (std::vector<std::string>{"bytes_in", "rtt_avg"}));

    for (const std::vector<std::string>& bad : {std::vector<std::string>{"-P", "-J", "bytes_in"},
                                                 {"-L", "0"},
                                                 {"-L", "1", "-J", "bogus"},
                                                 {"-L", "1", "-q"},
                                                 {"-L"}}) {
        error.clear();
        EXPECT_FALSE(NettopStandIn::parseArguments(bad, error));
        EXPECT_TRUE(error.starts_with("nettop: ")) << error;
    }
    const auto out = NettopStandIn::run({"-q"}, SystemRoots{});
    EXPECT_EQ(out.status, 64);
    EXPECT_TRUE(out.standardOutput.empty());
}

TEST(NettopStandIn, PrintsNettopsCSV)
{
    InetSocket dualStack = tcp("::", 8080, "::", 0, InetSocket::State::listen, InetSocket::TCPCounters{0, 0, 0});
    dualStack.ipVersion = 6;
    dualStack.v6Only = false;
    InetSocket mdns;
    mdns.protocol = InetSocket::Protocol::udp;
    mdns.ipVersion = 6;
    mdns.localAddress = "fe80::1";
    mdns.localPort = 5353;
    mdns.remoteAddress = "::";
    mdns.state = static_cast<uint8_t>(InetSocket::State::close);
    const std::vector<NettopStandIn::OwnedSocket> sockets{
        {tcp("192.168.1.20", 52000, "17.1.2.3", 443, InetSocket::State::established,
             InetSocket::TCPCounters{1200, 340, 24500}),
         812, "curl", "eth0"},
        {tcp("192.168.1.20", 52001, "17.1.2.4", 443, InetSocket::State::closeWait, InetSocket::TCPCounters{10, 20, 800}),
         812, "curl", "eth0"},
        {dualStack, 900, "python3", std::nullopt},
        {mdns, 901, "avahi-daemon", "wlan0"},
    };
    std::string error;
    const auto perSocket = *NettopStandIn::parseArguments(NettopConnectionParser::arguments(), error);
    const std::string text = NettopStandIn::render(perSocket, sockets, "10:00:00.100000");
    EXPECT_EQ(text, "time,,interface,state,bytes_in,bytes_out,rtt_avg,\n"
                    "10:00:00.100000,curl.812,,,1210,360,,\n"
                    "10:00:00.100000,tcp4 192.168.1.20.52000<->17.1.2.3.443,eth0,Established,1200,340,24.50 ms,\n"
                    "10:00:00.100000,tcp4 192.168.1.20.52001<->17.1.2.4.443,eth0,CloseWait,10,20,0.80 ms,\n"
                    "10:00:00.100000,python3.900,,,0,0,,\n"
                    "10:00:00.100000,tcp46 *.8080<->*.*,,Listen,0,0,,\n"
                    "10:00:00.100000,avahi-daemon.901,,,0,0,,\n"
                    "10:00:00.100000,udp6 fe80::1%wlan0.5353<->*.*,wlan0,,0,0,,\n");

    const auto connections = NettopConnectionParser::parse(text);
    ASSERT_EQ(connections.size(), 4u);
    EXPECT_EQ(connections[0].pid, 812);
    EXPECT_EQ(connections[0].remote, (NetworkEndpoint{"17.1.2.3", 443}));
    EXPECT_EQ(connections[0].state, ConnectionState::established);
    EXPECT_EQ(connections[0].interface, "eth0");
    EXPECT_EQ(connections[0].bytesIn, 1200u);
    EXPECT_EQ(connections[0].rttMs, 24.5);
    EXPECT_EQ(connections[2].local, (NetworkEndpoint{"*", 8080}));
    EXPECT_EQ(connections[2].state, ConnectionState::listen);
    EXPECT_EQ(connections[2].ipVersion, 6);
    EXPECT_EQ(connections[3].local, (NetworkEndpoint{"fe80::1%wlan0", 5353}));
    EXPECT_TRUE(connections[3].isListening());

    const auto perProcess = *NettopStandIn::parseArguments(NettopParser::arguments(), error);
    EXPECT_EQ(NettopParser::parse(NettopStandIn::render(perProcess, sockets, "10:00:00.100000")),
              (std::vector<ProcessNetworkCounters>{{812, "curl", 1210, 360}, {900, "python3", 0, 0},
                                                   {901, "avahi-daemon", 0, 0}}));
    EXPECT_EQ(NettopStandIn::render(perProcess, {}, "t"), "time,,bytes_in,bytes_out,\n");
}

TEST(NettopStandIn, EveryProcessNameReadsBackAsItsOwnProcess)
{
    // Any process may rename itself. "tcp4 *.812" would read as a socket of
    // the process above, and a blank name as no process row at all: either
    // way that process's sockets would go to the process above.
    const auto listener = tcp("0.0.0.0", 22, "0.0.0.0", 0, InetSocket::State::listen, std::nullopt);
    const auto peer = tcp("10.0.0.2", 5000, "10.0.0.3", 80, InetSocket::State::established, std::nullopt);
    for (const std::string name : {"tcp4 *", "  udp6 *", "TCP 10.0.0.9.80<->10.0.0.3", "", "   ", "\xC2\xA0"}) {
        const std::vector<NettopStandIn::OwnedSocket> sockets{{listener, 500, "sshd", std::nullopt},
                                                              {peer, 812, name, std::nullopt}};
        std::string error;
        const auto options = *NettopStandIn::parseArguments(NettopConnectionParser::arguments(), error);
        const auto connections = NettopConnectionParser::parse(NettopStandIn::render(options, sockets, "t"));
        ASSERT_EQ(connections.size(), 2u) << name;
        EXPECT_EQ(connections[0].pid, 500);
        EXPECT_EQ(connections[1].pid, 812) << name;
        EXPECT_EQ(connections[1].local, (NetworkEndpoint{"10.0.0.2", 5000}));

        const auto perProcess = *NettopStandIn::parseArguments(NettopParser::arguments(), error);
        const auto counters = NettopParser::parse(NettopStandIn::render(perProcess, sockets, "t"));
        ASSERT_EQ(counters.size(), 2u) << name;
        EXPECT_EQ(counters[1].pid, 812);
    }

    // A process that named itself "" still owns its sockets.
    test::TempDir dir;
    SystemRoots roots{dir.path() + "/proc", dir.path() + "/sys", dir.path() + "/etc", dir.path() + "/run"};
    std::filesystem::create_directories(roots.proc + "/812/fd");
    std::filesystem::create_symlink("socket:[777]", roots.proc + "/812/fd/3");
    test::writeFile(roots.proc + "/812/comm", "\n");
    InetSocket owned = peer;
    owned.inode = 777;
    const auto sockets = NettopStandIn::ownedSockets({owned}, roots, {});
    ASSERT_EQ(sockets.size(), 1u);
    EXPECT_EQ(sockets[0].pid, 812);
}

TEST(NettopStandIn, LinkLocalEndsKeepTheirPortsOnEveryInterface)
{
    // Linux names such as "br-1a2b" or "eth0.100" do not read as a zone, and
    // with one the parser would take the port for part of the address.
    for (const auto& [interface, local] :
         std::vector<std::pair<std::string, std::string>>{{"wlan0", "fe80::1%wlan0"}, {"br-1a2b", "fe80::1"}, {"eth0.100", "fe80::1"}}) {
        InetSocket s = tcp("fe80::1", 5353, "fe80::2", 49152, InetSocket::State::established, std::nullopt);
        s.ipVersion = 6;
        std::string error;
        const auto options = *NettopStandIn::parseArguments(NettopConnectionParser::arguments(), error);
        const auto connections = NettopConnectionParser::parse(NettopStandIn::render(options, {{s, 812, "mdns", interface}}, "t"));
        ASSERT_EQ(connections.size(), 1u) << interface;
        EXPECT_EQ(connections[0].local, (NetworkEndpoint{local, 5353})) << interface;
        EXPECT_EQ(connections[0].remote->port, 49152) << interface;
        EXPECT_EQ(connections[0].interface, interface);
    }
}

TEST(NettopStandIn, InterfacesFromTheLocalAddress)
{
    NettopStandIn::Interfaces interfaces;
    interfaces.byAddress = {{"127.0.0.1", "lo"}, {"::1", "lo"}, {"192.168.1.20", "wlan0"}};
    interfaces.byIndex = {{2, "eth0"}};
    const auto name = [&](std::string local, uint32_t index = 0) {
        InetSocket s;
        s.localAddress = std::move(local);
        s.boundInterfaceIndex = index;
        return NettopStandIn::interfaceName(s, interfaces);
    };
    EXPECT_EQ(name("192.168.1.20"), "wlan0");
    EXPECT_EQ(name("::ffff:192.168.1.20"), "wlan0");
    EXPECT_EQ(name("127.0.0.53"), "lo");
    EXPECT_EQ(name("::1"), "lo");
    EXPECT_EQ(name("fe80::5", 2), "eth0");
    EXPECT_EQ(name("0.0.0.0"), std::nullopt);
    EXPECT_EQ(name("10.9.9.9"), std::nullopt);
}

TEST(NettopStandIn, OwnersFromTheFdLinksWithSafeNames)
{
    test::TempDir dir;
    SystemRoots roots{dir.path() + "/proc", dir.path() + "/sys", dir.path() + "/etc", dir.path() + "/run"};
    const auto link = [&](const std::string& pid, const std::string& fd, const std::string& target) {
        std::filesystem::create_directories(roots.proc + "/" + pid + "/fd");
        std::filesystem::create_symlink(target, roots.proc + "/" + pid + "/fd/" + fd);
    };
    // A name that would forge a row of its own if printed as it is.
    link("4242", "3", "socket:[777]");
    test::writeFile(roots.proc + "/4242/comm", "ev,il\n1.2,9,9\n");
    // Two holders of one socket (a fork): counted once, under the lower pid.
    link("300", "3", "socket:[888]");
    link("200", "9", "socket:[888]");
    test::writeFile(roots.proc + "/200/comm", "server\n");
    test::writeFile(roots.proc + "/300/comm", "server\n");

    InetSocket evil = tcp("10.0.0.2", 5000, "10.0.0.3", 80, InetSocket::State::established, InetSocket::TCPCounters{5, 6, 1});
    evil.inode = 777;
    InetSocket shared = tcp("0.0.0.0", 80, "0.0.0.0", 0, InetSocket::State::listen, std::nullopt);
    shared.inode = 888;
    InetSocket orphan = tcp("10.0.0.2", 5001, "10.0.0.3", 80, InetSocket::State::timeWait, std::nullopt);
    const auto owned = NettopStandIn::ownedSockets({evil, shared, orphan}, roots, {});
    ASSERT_EQ(owned.size(), 2u);
    EXPECT_EQ(owned[0].pid, 200);
    EXPECT_EQ(owned[1].processName, "ev_il_1.2_9_9");

    std::string error;
    const auto text = NettopStandIn::render(*NettopStandIn::parseArguments(NettopParser::arguments(), error), owned, "t");
    EXPECT_EQ(NettopParser::parse(text),
              (std::vector<ProcessNetworkCounters>{{200, "server", 0, 0}, {4242, "ev_il_1.2_9_9", 5, 6}}));
}

// A server on 127.0.0.1 in this process and a forked client that downloads
// from it, telling over a pipe each time a whole chunk has arrived.
class LoopbackDownload {
public:
    static constexpr size_t chunk = 256 * 1024;

    LoopbackDownload()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 1) != 0) return;
        socklen_t length = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        int notify[2];
        if (::pipe2(notify, O_CLOEXEC) != 0) return;
        client_ = test::forkChild();
        if (client_ == 0) runClient(notify[1], a);
        ::close(notify[1]);
        notify_ = notify[0];
        server_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    ~LoopbackDownload()
    {
        if (server_ >= 0) ::close(server_);
        if (client_ > 0) {
            ::kill(client_, SIGKILL);
            ::waitpid(client_, nullptr, 0);
        }
        if (notify_ >= 0) ::close(notify_);
        if (listener_ >= 0) ::close(listener_);
    }

    bool ready() const { return server_ >= 0 && client_ > 0; }
    pid_t client() const { return client_; }
    uint16_t port() const { return port_; }

    // Sends one chunk and waits until the client has read all of it.
    bool sendChunk()
    {
        const std::string bytes(chunk, 'z');
        for (size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(server_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        pollfd p{notify_, POLLIN, 0};
        char byte = 0;
        return ::poll(&p, 1, 20'000) == 1 && ::read(notify_, &byte, 1) == 1;
    }

private:
    // Only system calls here: this runs in a fork of a test process.
    [[noreturn]] void runClient(int notify, const sockaddr_in& server)
    {
        ::close(listener_);
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(s, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) ::_exit(1);
        static char buffer[65536];
        size_t got = 0;
        for (;;) {
            const ssize_t n = ::read(s, buffer, sizeof buffer);
            if (n <= 0) ::_exit(0);
            for (got += static_cast<size_t>(n); got >= chunk; got -= chunk)
                if (::write(notify, "x", 1) != 1) ::_exit(1);
        }
    }

    int listener_ = -1;
    int server_ = -1;
    int notify_ = -1;
    pid_t client_ = -1;
    uint16_t port_ = 0;
};

TEST(NettopStandIn, ADownloadOverLoopbackThroughTheParsers)
{
    LoopbackDownload download;
    ASSERT_TRUE(download.ready());
    ASSERT_TRUE(download.sendChunk());

    const auto result = runMacTool("/usr/bin/nettop", NettopConnectionParser::arguments());
    ASSERT_TRUE(result.succeeded()) << result.failureSentence("nettop") << result.standardError;
    const NetworkConnection* client = nullptr;
    const NetworkConnection* server = nullptr;
    const auto connections = NettopConnectionParser::parse(result.standardOutput);
    for (const auto& c : connections) {
        if (c.pid == download.client() && c.remote && c.remote->port == download.port()) client = &c;
        if (c.pid == ::getpid() && c.local.port == download.port() && c.remote) server = &c;
    }
    ASSERT_TRUE(client) << result.standardOutput;
    EXPECT_GE(client->bytesIn, LoopbackDownload::chunk);
    EXPECT_EQ(client->state, ConnectionState::established);
    EXPECT_EQ(client->local.address, "127.0.0.1");
    EXPECT_EQ(client->remote->address, "127.0.0.1");
    EXPECT_TRUE(client->rttMs.has_value());
    EXPECT_EQ(client->interface, "lo");
    ASSERT_TRUE(server);
    EXPECT_GE(server->bytesOut, LoopbackDownload::chunk);

    // Two per-process readings a second apart (on the sampler's clock) with
    // another chunk between them.
    ManualClock clock;
    ProcessNetworkSampler sampler(std::make_unique<NettopNetworkSource>(LinuxToolRunner::shared(), bundleTools, 20.0),
                                  clock);
    auto first = sampler.read(true);
    ASSERT_TRUE(first && std::holds_alternative<ProcessNetworkReading>(*first));
    EXPECT_EQ(std::get<ProcessNetworkReading>(*first).rates, std::nullopt);
    EXPECT_TRUE(std::get<ProcessNetworkReading>(*first).names.contains(download.client()));
    ASSERT_TRUE(download.sendChunk());
    clock.advance(1.0);
    const auto second = sampler.read(true);
    ASSERT_TRUE(second && std::holds_alternative<ProcessNetworkReading>(*second));
    const auto& rates = std::get<ProcessNetworkReading>(*second).rates;
    ASSERT_TRUE(rates);
    ASSERT_TRUE(rates->contains(download.client()));
    EXPECT_GE(rates->at(download.client()).inPerSec, static_cast<double>(LoopbackDownload::chunk));
}

TEST(LsofConnectionParser, ThisProcesssListenerThroughDebiansLsof)
{
    if (::access("/usr/bin/lsof", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/lsof";
    LoopbackDownload download;
    ASSERT_TRUE(download.ready());
    const auto result = runMacTool("/usr/sbin/lsof", LsofConnectionParser::arguments());
    ASSERT_FALSE(result.status == ToolResult::Status::failedToStart);
    bool sawListener = false, sawClient = false;
    for (const auto& c : LsofConnectionParser::parse(result.standardOutput)) {
        if (c.pid == ::getpid() && c.local.port == download.port() && c.state == ConnectionState::listen) sawListener = true;
        if (c.pid == download.client() && c.remote && c.remote->port == download.port()) {
            sawClient = true;
            EXPECT_EQ(c.state, ConnectionState::established);
            EXPECT_EQ(c.bytesIn, 0u);
        }
    }
    EXPECT_TRUE(sawListener) << result.standardOutput;
    EXPECT_TRUE(sawClient);
}

}  // namespace
}  // namespace zentrol

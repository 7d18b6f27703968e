// Every spelling of a refused destination sent through the real proxy, by
// GET and by CONNECT, to an origin that counts whoever reaches it. The test
// runs in a network namespace of its own in which 10.0.0.5 and 2001:db8::5
// are this machine's addresses, so nothing the proxy might send leaves it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Zentrol/TrafficEngine/ProxyServer.h"
#include "core/common/UUID.h"
#include "tests/traffic/TrafficTestSupport.h"

namespace zentrol {
namespace {

using tcp = asio::ip::tcp;

// This thread (and every thread and program it starts) in a network of its
// own: a loopback interface that also holds 10.0.0.5 and 2001:db8::5.
class PrivateNetwork {
public:
    PrivateNetwork() : original_(::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC))
    {
        if (original_ < 0 || ::unshare(CLONE_NEWNET) != 0) {
            problem_ = "no network namespace of its own (it needs root)";
            return;
        }
        entered_ = true;
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"link", "set", "lo", "up"}, {"addr", "add", "10.0.0.5/32", "dev", "lo"},
              {"-6", "addr", "add", "2001:db8::5/128", "dev", "lo", "nodad"}}) {
            const auto result = test::runProgram("ip", args);
            if (!result.succeeded()) {
                problem_ = "ip " + fmt::format("{}", fmt::join(args, " ")) + ": " + result.standardError;
                return;
            }
        }
    }
    ~PrivateNetwork()
    {
        if (entered_) (void)::setns(original_, CLONE_NEWNET);
        if (original_ >= 0) ::close(original_);
    }
    PrivateNetwork(const PrivateNetwork&) = delete;
    PrivateNetwork& operator=(const PrivateNetwork&) = delete;

    const std::string& problem() const { return problem_; }

private:
    int original_;
    bool entered_ = false;
    std::string problem_;
};

// Listens on every address of the private network at one port, counts the
// connections it takes and answers any request with "ok".
class CountingOrigin {
public:
    CountingOrigin()
    {
        const tcp::endpoint any(asio::ip::address_v6::any(), 0);
        acceptor_.open(any.protocol());
        acceptor_.set_option(asio::ip::v6_only(false));
        acceptor_.bind(any);
        acceptor_.listen();
        port_ = acceptor_.local_endpoint().port();
        acceptNext();
        thread_ = std::thread([this] { io_.run(); });
    }
    ~CountingOrigin()
    {
        asio::post(io_, [this] { acceptor_.close(); });
        io_.stop();
        thread_.join();
    }
    uint16_t port() const { return port_; }
    int reached() const { return reached_.load(); }

private:
    void acceptNext()
    {
        acceptor_.async_accept([this](asio::error_code error, tcp::socket socket) {
            if (error) return;
            ++reached_;
            auto peer = std::make_shared<tcp::socket>(std::move(socket));
            auto buffer = std::make_shared<std::array<char, 4096>>();
            peer->async_read_some(asio::buffer(*buffer), [peer, buffer](asio::error_code, size_t) {
                static const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
                asio::async_write(*peer, asio::buffer(ok), [peer](asio::error_code, size_t) {});
            });
            acceptNext();
        });
    }

    asio::io_context io_;
    tcp::acceptor acceptor_{io_};
    uint16_t port_ = 0;
    std::atomic<int> reached_{0};
    std::thread thread_;
};

// Sends raw bytes to the proxy and returns the status of its answer (0 when
// it closed without one).
int statusOf(uint16_t proxyPort, const std::string& request)
{
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), proxyPort));
    asio::write(socket, asio::buffer(request));
    std::string answer;
    std::array<char, 4096> buffer{};
    asio::error_code error;
    while (answer.find("\r\n") == std::string::npos) {
        // Bounded by poll: asio's blocking read waits past a receive timeout.
        pollfd ready{socket.native_handle(), POLLIN, 0};
        if (::poll(&ready, 1, 10000) != 1) break;
        const size_t n = socket.read_some(asio::buffer(buffer), error);
        if (error || n == 0) break;
        answer.append(buffer.data(), n);
    }
    if (!answer.starts_with("HTTP/1.1 ") || answer.size() < 12) return 0;
    return std::stoi(answer.substr(9, 3));
}

struct Spelling {
    std::string name;
    std::string request;
    int status;  // what the proxy answers itself
};

std::string get(const std::string& authority)
{
    return "GET http://" + authority + "/ HTTP/1.1\r\nHost: " + authority + "\r\n\r\n";
}
std::string getWithHost(const std::string& authority) { return "GET / HTTP/1.1\r\nHost: " + authority + "\r\n\r\n"; }
std::string connect(const std::string& authority)
{
    return "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n\r\n";
}

class DestinationSpellings : public testing::Test {
protected:
    void SetUp() override
    {
        if (!network.problem().empty()) GTEST_SKIP() << network.problem();
        origin = std::make_unique<CountingOrigin>();
        server = std::make_unique<ProxyServer>(ca.authority);
    }
    void TearDown() override
    {
        server.reset();
        origin.reset();
    }

    uint16_t start(const std::vector<std::string>& entries, AccessListMode mode = AccessListMode::blockList)
    {
        ProxyServer::Configuration config;
        config.port = 0;
        config.rules.accessMode = mode;
        for (const auto& entry : entries)
            (mode == AccessListMode::allowList ? config.rules.allowList : config.rules.blockList).emplace_back(entry);
        std::promise<std::optional<std::error_code>> done;
        server->start(config, [&](std::optional<std::error_code> error) { done.set_value(error); });
        const auto error = done.get_future().get();
        EXPECT_FALSE(error);
        uint16_t port = 0;
        server->runOnQueueAndWait([&] { port = server->listeningPort().value_or(0); });
        return port;
    }

    // Each spelling is answered by the proxy with its status, and none
    // reaches the origin.
    void expectRefused(uint16_t proxyPort, const std::vector<Spelling>& spellings)
    {
        for (const auto& spelling : spellings) {
            SCOPED_TRACE(spelling.name);
            const int before = origin->reached();
            EXPECT_EQ(statusOf(proxyPort, spelling.request), spelling.status);
            EXPECT_EQ(origin->reached(), before);
        }
    }

    std::string at(std::string_view host) const { return fmt::format("{}:{}", host, origin->port()); }

    // curl through the proxy; what it prints for `format` (-w).
    std::string curl(uint16_t proxyPort, const std::string& format, std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.begin(), {"-sS", "-g", "-o", "/dev/null", "-w", format, "-x",
                                             fmt::format("http://127.0.0.1:{}", proxyPort)});
        return test::runProgram("curl", arguments).standardOutput;
    }
    // curl as a user sends it, to host at the origin's port: a GET whose
    // target and Host are written as given (--request-target), and curl's
    // own tunnel (-p), whose CONNECT names an address in standard notation
    // and a name as written. Both are answered with `status` by the proxy
    // and none reaches the origin.
    void expectCurlRefused(uint16_t proxyPort, const std::string& host, const std::string& status)
    {
        const std::string url = "http://" + at(host) + "/";
        const int before = origin->reached();
        EXPECT_EQ(curl(proxyPort, "%{http_code}", {"--request-target", url, "-H", "Host: " + at(host), url}), status)
            << "curl GET " << host;
        EXPECT_EQ(curl(proxyPort, "%{http_connect}", {"-p", url}), status) << "curl CONNECT " << host;
        EXPECT_EQ(origin->reached(), before) << host;
    }

    PrivateNetwork network;
    test::TestAuthority ca;
    std::unique_ptr<CountingOrigin> origin;
    std::unique_ptr<ProxyServer> server;
};

TEST_F(DestinationSpellings, NoSpellingOfABlockedAddressOrNameGetsThrough)
{
    for (const char* v6Entry : {"2001:db8::5", "[2001:db8::5]"}) {
        SCOPED_TRACE(v6Entry);
        const uint16_t proxy = start({"10.0.0.5", v6Entry, "blocked.test"});
        std::vector<Spelling> spellings;
        for (const char* host : {"10.0.0.5", "10.5", "10.0.5", "167772165", "0xa000005", "012.0.0.5",
                                 "[::ffff:10.0.0.5]", "[2001:db8::5]", "[2001:db8:0:0::5]", "blocked.test.",
                                 "BLOCKED.test"}) {
            spellings.push_back({std::string("GET ") + host, get(at(host)), 403});
            spellings.push_back({std::string("Host ") + host, getWithHost(at(host)), 403});
            spellings.push_back({std::string("CONNECT ") + host, connect(at(host)), 403});
        }
        // What the resolver would cut or misread names no destination.
        for (const std::string& host : {std::string("blocked.test\0.x", 15), std::string("a\x01" "b")}) {
            spellings.push_back({"GET " + host, get(at(host)), 400});
            spellings.push_back({"Host " + host, getWithHost(at(host)), 400});
            spellings.push_back({"CONNECT " + host, connect(at(host)), 400});
        }
        expectRefused(proxy, spellings);

        // The proxy's own port in any spelling is answered by the proxy.
        const std::string own = std::to_string(proxy);
        expectRefused(proxy, {{"CONNECT 127.1", connect("127.1:" + own), 508},
                              {"CONNECT 2130706433", connect("2130706433:" + own), 508},
                              {"GET 127.1", get("127.1:" + own), 508},
                              {"GET 2130706433", get("2130706433:" + own), 508},
                              {"Host 0x7f.1", getWithHost("0x7f.1:" + own), 508}});

        // What is not blocked still gets there, spelled any way.
        for (const char* host : {"127.0.0.1", "2130706433", "[::1]"}) {
            SCOPED_TRACE(host);
            const int before = origin->reached();
            EXPECT_EQ(statusOf(proxy, get(at(host))), 200);
            EXPECT_EQ(origin->reached(), before + 1);
        }
        EXPECT_EQ(statusOf(proxy, connect(at("0x7f000001"))), 200);
        EXPECT_TRUE(test::waitFor([&] { return origin->reached() == 4; }));
        server->stop();
        origin = std::make_unique<CountingOrigin>();
    }
}

// Listening on every address, the proxy's port at this machine's other
// addresses is the proxy itself: answered by it in every spelling, never
// sent round through it again.
TEST_F(DestinationSpellings, TheProxysPortAtTheMachinesOtherAddressesIsAnsweredWhenItListensOnThem)
{
    ProxyServer::Configuration config;
    config.port = 0;
    config.allowLAN = true;
    std::promise<std::optional<std::error_code>> done;
    server->start(config, [&](std::optional<std::error_code> error) { done.set_value(error); });
    ASSERT_FALSE(done.get_future().get());
    uint16_t proxy = 0;
    server->runOnQueueAndWait([&] { proxy = server->listeningPort().value_or(0); });
    const std::string own = std::to_string(proxy);
    std::vector<Spelling> spellings;
    for (const char* host : {"10.0.0.5", "10.5", "0xa000005", "[::ffff:10.0.0.5]", "[2001:db8::5]", "[2001:db8:0:0::5]"}) {
        const std::string authority = std::string(host) + ":" + own;
        spellings.push_back({std::string("GET ") + host, get(authority), 508});
        spellings.push_back({std::string("Host ") + host, getWithHost(authority), 508});
        spellings.push_back({std::string("CONNECT ") + host, connect(authority), 508});
    }
    expectRefused(proxy, spellings);
    // Another port at those addresses is an ordinary destination.
    EXPECT_EQ(statusOf(proxy, get(at("10.0.0.5"))), 200);
    EXPECT_EQ(statusOf(proxy, get(at("[2001:db8::5]"))), 200);
}

TEST_F(DestinationSpellings, CurlIsRefusedInEverySpellingByGetAndByConnect)
{
    for (const char* v6Entry : {"2001:db8::5", "[2001:db8::5]"}) {
        SCOPED_TRACE(v6Entry);
        const uint16_t proxy = start({"10.0.0.5", v6Entry, "blocked.test"});
        for (const char* host : {"10.0.0.5", "10.5", "10.0.5", "167772165", "0xa000005", "012.0.0.5",
                                 "[::ffff:10.0.0.5]", "[2001:db8::5]", "[2001:db8:0:0::5]", "blocked.test.",
                                 "BLOCKED.test"})
            expectCurlRefused(proxy, host, "403");
        // curl takes no control byte in a URL, but sends one in the target
        // and Host it is given.
        const std::string control = at(std::string("a\x01") + "b");
        EXPECT_EQ(curl(proxy, "%{http_code}",
                       {"--request-target", "http://" + control + "/", "-H", "Host: " + control,
                        "http://" + at("10.0.0.9") + "/"}),
                  "400");

        // Its own port, any spelling, is answered by the proxy itself.
        for (const char* host : {"127.1", "2130706433", "0x7f000001", "[::ffff:127.0.0.1]", "127.0.0.2", "[::1]",
                                 "0", "[::]", "localhost.", "LocalHost"}) {
            const std::string url = fmt::format("http://{}:{}/", host, proxy);
            EXPECT_EQ(curl(proxy, "%{http_connect}", {"-p", url}), "508") << host;
            EXPECT_EQ(curl(proxy, "%{http_code}", {"--request-target", url, url}), "508") << host;
        }

        // What is not blocked gets there.
        const int before = origin->reached();
        EXPECT_EQ(curl(proxy, "%{http_code}", {"-p", "http://" + at("2130706433") + "/"}), "200");
        EXPECT_EQ(origin->reached(), before + 1);
        server->stop();
        origin = std::make_unique<CountingOrigin>();
    }
}

TEST_F(DestinationSpellings, TheMachinesOwnAddressesAndNamesBlockedHoldInEverySpelling)
{
    const uint16_t proxy = start({"127.0.0.1", "localhost"});
    std::vector<Spelling> spellings;
    for (const char* host : {"127.1", "2130706433", "0x7f000001", "[::ffff:127.0.0.1]", "LOCALHOST."}) {
        spellings.push_back({std::string("GET ") + host, get(at(host)), 403});
        spellings.push_back({std::string("CONNECT ") + host, connect(at(host)), 403});
    }
    const std::string cut("localhost\0.example", 18);
    spellings.push_back({"GET localhost\\0.example", get(at(cut)), 400});
    spellings.push_back({"CONNECT localhost\\0.example", connect(at(cut)), 400});
    expectRefused(proxy, spellings);
    for (const char* host : {"127.1", "2130706433", "0x7f000001", "[::ffff:127.0.0.1]", "LOCALHOST."})
        expectCurlRefused(proxy, host, "403");
}

// The allow list reads its entries and each destination the same way: an
// admitted address gets through in any spelling, nothing else does.
TEST_F(DestinationSpellings, TheAllowListAdmitsAnAddressInEverySpellingAndNothingElse)
{
    const uint16_t proxy = start({"[2001:db8::5]", "10.0.0.5"}, AccessListMode::allowList);
    for (const char* host : {"167772165", "10.5", "[::ffff:10.0.0.5]", "[2001:db8:0:0::5]"}) {
        SCOPED_TRACE(host);
        const int before = origin->reached();
        EXPECT_EQ(curl(proxy, "%{http_code}", {"--request-target", "http://" + at(host) + "/", "-H", "Host: " + at(host),
                                               "http://" + at(host) + "/"}),
                  "200");
        EXPECT_EQ(curl(proxy, "%{http_code}", {"-p", "http://" + at(host) + "/"}), "200");
        EXPECT_TRUE(test::waitFor([&] { return origin->reached() == before + 2; }));
    }
    for (const char* host : {"127.1", "0x7f000001", "[::1]", "localhost", "10.0.0.6"})
        expectCurlRefused(proxy, host, "403");
}

// A name is judged by every address it resolves to: localhost is 127.0.0.1
// (and ::1) to the resolver.
TEST_F(DestinationSpellings, ANameThatResolvesToABlockedAddressIsRefused)
{
    const uint16_t proxy = start({"127.0.0.1"});
    expectRefused(proxy, {{"GET localhost", get(at("localhost")), 403},
                          {"CONNECT localhost", connect(at("localhost")), 403}});
    EXPECT_EQ(statusOf(proxy, get(at("[::1]"))), 200);
}

}  // namespace
}  // namespace zentrol

// The proxy server on loopback with real clients: curl and openssl s_client
// through it to a small origin of the test's own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "Zentrol/TrafficEngine/ProxyServer.h"
#include "Zentrol/TrafficEngine/ProxySession.h"
#include "core/common/UUID.h"
#include "core/traffic/X509Builder.h"
#include "tests/support/ChildProcess.h"
#include "tests/traffic/TrafficTestSupport.h"

namespace zentrol {
namespace {

using test::runProgram;

class ProxyEngine : public testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<ProxyServer>(ca.authority);
        server->onFlow = [this](const ProxyFlow& flow) {
            std::lock_guard lock(mutex);
            flows[flow.id] = flow;
            changed.notify_all();
        };
    }
    void TearDown() override { server.reset(); }

    // Starts the server on a port the system picks; returns that port.
    uint16_t start(ProxyServer::Configuration config = {})
    {
        config.port = 0;
        std::promise<std::optional<std::error_code>> done;
        server->start(config, [&](std::optional<std::error_code> error) { done.set_value(error); });
        const auto error = done.get_future().get();
        EXPECT_FALSE(error) << error->message();
        uint16_t port = 0;
        server->runOnQueueAndWait([&] { port = server->listeningPort().value_or(0); });
        return port;
    }

    std::string proxy(uint16_t port) const { return "http://127.0.0.1:" + std::to_string(port); }

    // The first recorded flow that `match` accepts, once it is finished.
    std::optional<ProxyFlow> finishedFlow(const std::function<bool(const ProxyFlow&)>& match)
    {
        std::unique_lock lock(mutex);
        std::optional<ProxyFlow> found;
        changed.wait_for(lock, std::chrono::seconds(10), [&] {
            for (const auto& [_, flow] : flows)
                if (match(flow) && flow.state.isFinished()) {
                    found = flow;
                    return true;
                }
            return false;
        });
        return found;
    }

    // An origin over TLS whose certificate comes from another authority,
    // trusted by this user as a corporate root would be.
    std::unique_ptr<test::TestOrigin> tlsOrigin(test::TestOrigin::Responder respond = {})
    {
        originCA.createTrusted(dir.file("origin-ca.pem"));
        EXPECT_EQ(ca.trust.trustAsRoot(*originCA.authority.installedCertificate()), KeychainStatus::success);
        const auto identity = originCA.authority.identity("localhost");
        EXPECT_TRUE(identity);
        return std::make_unique<test::TestOrigin>(*identity, std::move(respond));
    }

    ProxyServer::Configuration decrypting(const std::string& host)
    {
        ca.createTrusted(dir.file("zentrol-ca.pem"));
        ProxyServer::Configuration config;
        config.canDecrypt = true;
        config.rules.sslProxying.emplace_back(UUID::random(), host, true);
        return config;
    }

    test::ScopedZentrolHome home;
    test::TempDir dir;
    test::TestAuthority ca;
    test::TestAuthority originCA;
    std::unique_ptr<ProxyServer> server;
    std::mutex mutex;
    std::condition_variable changed;
    std::map<int64_t, ProxyFlow> flows;
};

TEST_F(ProxyEngine, RecordsEachPlainRequestAsACompletedFlow)
{
    test::TestOrigin origin;
    const uint16_t port = start();
    const std::string url = "http://127.0.0.1:" + std::to_string(origin.port()) + "/f.txt";
    for (int run = 0; run < 2; ++run) {
        const auto result = runProgram("curl", {"-sS", "-x", proxy(port), url});
        ASSERT_TRUE(result.succeeded()) << result.standardError;
        EXPECT_EQ(result.standardOutput, "hello from origin\n");
    }
    for (int64_t id : {1, 2}) {
        const auto flow = finishedFlow([&](const ProxyFlow& f) { return f.id == id; });
        ASSERT_TRUE(flow) << id;
        EXPECT_EQ(flow->state, FlowState::completed());
        EXPECT_EQ(flow->status(), 200);
        EXPECT_EQ(flow->target.path, "/f.txt");
        EXPECT_EQ(flow->responseBody, "hello from origin\n");
        EXPECT_TRUE(flow->clientPort);
    }
}

// Each connection of a local client is asked about as it comes in, and its
// answer waits for the name; a name that never comes holds it only a while.
TEST_F(ProxyEngine, AnAnswerWaitsForItsClientsNameAndNoLonger)
{
    test::TestOrigin origin;
    std::mutex lock;
    std::vector<std::pair<uint64_t, uint16_t>> named;  // connection, client port
    std::vector<ProxyServer::ClientNamed> waiting;
    server->onClientAccepted = [&](uint16_t, uint16_t, ProxyServer::ClientNamed done) {
        std::lock_guard guard(lock);
        waiting.push_back(std::move(done));
    };
    server->onClientNamed = [&](uint64_t connection, uint16_t clientPort, const ProxyServer::ClientName& name) {
        std::lock_guard guard(lock);
        EXPECT_EQ(name.pid, 4242);
        named.emplace_back(connection, clientPort);
    };
    server->clientNamingWait = std::chrono::seconds(20);
    const uint16_t port = start();
    const std::string url = "http://127.0.0.1:" + std::to_string(origin.port()) + "/f.txt";

    std::atomic<bool> answered = false;
    ToolResult result;
    std::thread client([&] {
        result = runProgram("curl", {"-sS", "-x", proxy(port), url});
        answered = true;
    });
    // The origin has answered, and the client still waits for it.
    for (int i = 0; i < 1000 && origin.requests() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(origin.requests(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(answered.load()) << "answered before its client was named";
    {
        std::lock_guard guard(lock);
        ASSERT_EQ(waiting.size(), 1u);
        waiting[0](ProxyServer::ClientName{4242, "client", 7});
    }
    client.join();
    ASSERT_TRUE(result.succeeded()) << result.standardError;
    EXPECT_EQ(result.standardOutput, "hello from origin\n");
    const auto first = finishedFlow([](const ProxyFlow& f) { return f.id == 1; });
    ASSERT_TRUE(first);
    {
        std::lock_guard guard(lock);
        ASSERT_EQ(named.size(), 1u);
        EXPECT_EQ(named[0].first, first->clientConnection);
        EXPECT_EQ(std::optional<uint16_t>(named[0].second), first->clientPort);
    }

    // Never named: answered once the wait is over.
    server->stop();
    server->runOnQueueAndWait([&] { server->clientNamingWait = std::chrono::milliseconds(50); });
    const uint16_t again = start();
    result = runProgram("curl", {"-sS", "-x", proxy(again), url});
    ASSERT_TRUE(result.succeeded()) << result.standardError;
    EXPECT_EQ(result.standardOutput, "hello from origin\n");
    std::lock_guard guard(lock);
    EXPECT_EQ(waiting.size(), 2u);
    EXPECT_EQ(named.size(), 1u);
}

// On a busy machine the look-up can outlast the wait, and a client that has
// its answer leaves before it is named. The fault: the name that came then
// was dropped, and the end was told first, so its flows never had a client.
TEST_F(ProxyEngine, AClientThatLeavesBeforeItIsNamedStillGetsItsNameBeforeItsEnd)
{
    test::TestOrigin origin;
    std::mutex lock;
    std::vector<std::string> told;  // in the order the server told them
    std::vector<ProxyServer::ClientNamed> waiting;
    server->onClientAccepted = [&](uint16_t, uint16_t, ProxyServer::ClientNamed done) {
        std::lock_guard guard(lock);
        waiting.push_back(std::move(done));
    };
    server->onClientNamed = [&](uint64_t connection, uint16_t, const ProxyServer::ClientName& name) {
        std::lock_guard guard(lock);
        told.push_back("named " + std::to_string(connection) + " " + std::to_string(name.pid));
    };
    server->onConnectionClosed = [&](uint64_t connection) {
        std::lock_guard guard(lock);
        told.push_back("ended " + std::to_string(connection));
    };
    server->clientNamingWait = std::chrono::milliseconds(50);
    const uint16_t port = start();
    const std::string url = "http://127.0.0.1:" + std::to_string(origin.port()) + "/f.txt";

    // Three clients, each answered once the wait is over and gone before
    // any is named; the second never will be.
    for (int run = 0; run < 3; ++run) {
        const auto result = runProgram("curl", {"-sS", "-x", proxy(port), url});
        ASSERT_TRUE(result.succeeded()) << result.standardError;
    }
    for (int64_t id : {1, 2, 3}) ASSERT_TRUE(finishedFlow([&](const ProxyFlow& f) { return f.id == id; })) << id;
    size_t sessions = 1;
    for (int i = 0; i < 500 && sessions > 0; ++i) {
        server->runOnQueueAndWait([&] { sessions = server->sessionCount(); });
        if (sessions > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(sessions, 0u);
    {
        std::lock_guard guard(lock);
        EXPECT_TRUE(told.empty()) << "an end was told before its name";
        ASSERT_EQ(waiting.size(), 3u);
        waiting[2](ProxyServer::ClientName{4343, "client", 9});
        waiting[1](std::nullopt);
        waiting[0](ProxyServer::ClientName{4242, "client", 7});
    }
    server->runOnQueueAndWait([] {});
    std::lock_guard guard(lock);
    EXPECT_EQ(told, (std::vector<std::string>{"named 3 4343", "ended 3", "ended 2", "named 1 4242", "ended 1"}));
}

// Read buffers are reused once sent: bodies of many reads each, one after
// the other on one kept-alive connection, must not carry each other's bytes.
TEST_F(ProxyEngine, LargeBodiesOnOneConnectionArriveAndAreRecordedWhole)
{
    const auto body = [](const std::string& path) {
        std::string out(3 * 1024 * 1024 + 17 * path.size(), '\0');
        uint32_t x = static_cast<uint32_t>(std::hash<std::string>{}(path));
        for (char& c : out) {
            x = x * 1664525u + 1013904223u;
            c = static_cast<char>('a' + (x >> 24) % 26);
        }
        return out;
    };
    test::TestOrigin origin({}, body);
    const uint16_t port = start();
    const std::string base = "http://127.0.0.1:" + std::to_string(origin.port());
    const std::vector<std::string> paths{"/one", "/second", "/third-one"};
    std::vector<std::string> args{"-sS", "-x", proxy(port)};
    std::string expected;
    for (const auto& path : paths) {
        args.push_back(base + path);
        expected += body(path);
    }
    const auto result = runProgram("curl", args, 60);
    ASSERT_TRUE(result.succeeded()) << result.standardError;
    EXPECT_TRUE(result.standardOutput == expected) << "the bodies differ from what the origin sent";
    for (const auto& path : paths) {
        const auto flow = finishedFlow([&](const ProxyFlow& f) { return f.target.path == path; });
        ASSERT_TRUE(flow) << path;
        EXPECT_EQ(flow->state, FlowState::completed());
        EXPECT_TRUE(flow->responseBody.view() == body(path)) << path;
    }
}

// Many connections at once keep the proxy's turns busy, so their writes
// wait for the end of each turn: every answer still reaches its own client
// in order, and every flow is recorded, the last of each connection too.
TEST_F(ProxyEngine, BusyConnectionsGetEveryAnswerInOrderAndEveryFlowIsRecorded)
{
    test::TestOrigin origin({}, [](const std::string& path) { return "body of " + path + "\n"; });
    const uint16_t port = start();
    const std::string authority = "127.0.0.1:" + std::to_string(origin.port());
    constexpr int connections = 24;
    constexpr int requests = 15;
    const auto pathOf = [](int c, int r) { return "/c" + std::to_string(c) + "/r" + std::to_string(r); };
    std::vector<std::string> received(connections);
    std::vector<std::thread> clients;
    std::atomic<int> connected{0};
    for (int c = 0; c < connections; ++c) {
        clients.emplace_back([&, c] {
            asio::io_context io;
            asio::ip::tcp::socket socket(io);
            socket.connect({asio::ip::address_v4::loopback(), port});
            // All of them send together, pipelined, the last asking to close.
            ++connected;
            while (connected < connections) std::this_thread::yield();
            std::string sent;
            for (int r = 0; r < requests; ++r)
                sent += "GET http://" + authority + pathOf(c, r) + " HTTP/1.1\r\nHost: " + authority +
                        (r + 1 == requests ? "\r\nConnection: close" : "") + "\r\n\r\n";
            asio::write(socket, asio::buffer(sent));
            asio::error_code error;
            char chunk[4096];
            while (!error) received[c].append(chunk, socket.read_some(asio::buffer(chunk), error));
        });
    }
    for (auto& client : clients) client.join();
    for (int c = 0; c < connections; ++c) {
        size_t at = 0;
        for (int r = 0; r < requests; ++r) {
            const size_t found = received[c].find("body of " + pathOf(c, r) + "\n", at);
            ASSERT_NE(found, std::string::npos) << pathOf(c, r) << " missing or out of order";
            at = found;
        }
    }
    std::unique_lock lock(mutex);
    const bool all = changed.wait_for(lock, std::chrono::seconds(10), [&] {
        return std::count_if(flows.begin(), flows.end(), [](const auto& entry) {
                   return entry.second.state.isFinished();
               }) == connections * requests;
    });
    ASSERT_TRUE(all) << flows.size() << " flows recorded";
    std::map<std::string, const ProxyFlow*> byPath;
    for (const auto& [_, flow] : flows) byPath[flow.target.path] = &flow;
    for (int c = 0; c < connections; ++c) {
        int64_t previous = 0;
        for (int r = 0; r < requests; ++r) {
            const ProxyFlow* flow = byPath[pathOf(c, r)];
            ASSERT_TRUE(flow) << pathOf(c, r);
            EXPECT_EQ(flow->state, FlowState::completed()) << pathOf(c, r);
            EXPECT_EQ(flow->responseBody, "body of " + pathOf(c, r) + "\n");
            EXPECT_GT(flow->id, previous) << pathOf(c, r);
            previous = flow->id;
        }
    }
}

TEST_F(ProxyEngine, FlowIDsKeepCountingAcrossRestarts)
{
    test::TestOrigin origin;
    const std::string url = "http://127.0.0.1:" + std::to_string(origin.port()) + "/";
    ASSERT_TRUE(runProgram("curl", {"-sS", "-x", proxy(start()), url}).succeeded());
    server->stop();
    ASSERT_TRUE(runProgram("curl", {"-sS", "-x", proxy(start()), url}).succeeded());
    EXPECT_TRUE(finishedFlow([](const ProxyFlow& f) { return f.id == 2; }));
}

TEST_F(ProxyEngine, ReportsAPortThatIsTaken)
{
    const uint16_t taken = start();
    ProxyServer other(ca.authority);
    ProxyServer::Configuration config;
    config.port = taken;
    std::promise<std::optional<std::error_code>> done;
    other.start(config, [&](std::optional<std::error_code> error) { done.set_value(error); });
    const auto error = done.get_future().get();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->value(), EADDRINUSE);
}

TEST_F(ProxyEngine, DecryptsHostsOnTheSSLListWithALeafOfTheLocalAuthority)
{
    const auto origin = tlsOrigin();
    const uint16_t port = start(decrypting("localhost"));
    const std::string url = "https://localhost:" + std::to_string(origin->port()) + "/f.txt";

    const auto result = runProgram("curl", {"-sS", "--cacert", dir.file("zentrol-ca.pem"), "-x", proxy(port), url});
    ASSERT_TRUE(result.succeeded()) << result.standardError;
    EXPECT_EQ(result.standardOutput, "hello from origin\n");
    const auto flow = finishedFlow([](const ProxyFlow& f) { return f.method() == "GET"; });
    ASSERT_TRUE(flow);
    EXPECT_EQ(flow->target.scheme, "https");
    EXPECT_EQ(flow->status(), 200);
    EXPECT_TRUE(flow->tags.contains(FlowTag::decrypted));
    // The decrypted flow carries the port of the client that opened the tunnel.
    const auto tunnel = finishedFlow([](const ProxyFlow& f) { return f.method() == "CONNECT"; });
    ASSERT_TRUE(tunnel);
    EXPECT_EQ(flow->clientPort, tunnel->clientPort);

    const auto handshake = runProgram("openssl", {"s_client", "-proxy", "127.0.0.1:" + std::to_string(port), "-connect",
                                                  "localhost:" + std::to_string(origin->port()), "-servername",
                                                  "localhost", "-CAfile", dir.file("zentrol-ca.pem")},
                                      20, std::string());
    EXPECT_NE(handshake.standardOutput.find("subject=O = Zentrol, CN = localhost"), std::string::npos) << handshake.standardOutput;
    EXPECT_NE(handshake.standardOutput.find("issuer=O = Zentrol, OU = Generated on this Mac. Private key never leaves "
                                            "its Keychain., CN = \"Zentrol Local Debugging CA (Test Machine, "),
              std::string::npos)
        << handshake.standardOutput;
    EXPECT_NE(handshake.standardOutput.find("Verify return code: 0 (ok)"), std::string::npos);
}

TEST_F(ProxyEngine, TunnelsOtherHostsUntouched)
{
    const auto origin = tlsOrigin();
    const uint16_t port = start(decrypting("other.test"));
    const auto result = runProgram("curl", {"-sS", "--cacert", dir.file("origin-ca.pem"), "-x", proxy(port),
                                            "https://localhost:" + std::to_string(origin->port()) + "/f.txt"});
    ASSERT_TRUE(result.succeeded()) << result.standardError;
    EXPECT_EQ(result.standardOutput, "hello from origin\n");
    const auto tunnel = finishedFlow([](const ProxyFlow& f) { return f.method() == "CONNECT"; });
    ASSERT_TRUE(tunnel);
    EXPECT_EQ(tunnel->state, FlowState::tunnelled());
    size_t interceptors = 1;
    server->runOnQueueAndWait([&] { interceptors = server->interceptorCount(); });
    EXPECT_EQ(interceptors, 0u);

    // The client sees the origin's own certificate.
    const auto handshake = runProgram("openssl", {"s_client", "-proxy", "127.0.0.1:" + std::to_string(port), "-connect",
                                                  "localhost:" + std::to_string(origin->port()), "-servername",
                                                  "localhost", "-CAfile", dir.file("origin-ca.pem")},
                                      20, std::string());
    EXPECT_NE(handshake.standardOutput.find("Verify return code: 0 (ok)"), std::string::npos) << handshake.standardOutput;
}

TEST_F(ProxyEngine, ThrottledTunnelDeliversEveryByteBeforeItsEnd)
{
    const std::string body(60000, 'z');
    const auto origin = tlsOrigin([&](const std::string&) { return body; });
    ProxyServer::Configuration config;
    config.throttle = ThrottleProfile{40000, 40000, 0};
    const uint16_t port = start(config);
    // The origin closes after the answer, so the tunnel's end follows its
    // last paced bytes.
    const auto result = runProgram("curl", {"-sS", "--cacert", dir.file("origin-ca.pem"), "-x", proxy(port), "-H",
                                            "Connection: close",
                                            "https://localhost:" + std::to_string(origin->port()) + "/big"});
    ASSERT_TRUE(result.succeeded()) << result.standardError;
    EXPECT_EQ(result.standardOutput.size(), body.size());
}

TEST_F(ProxyEngine, DecryptedConnectionWithoutARelayRecordCountsAsRemote)
{
    const auto origin = tlsOrigin();
    const uint16_t port = start(decrypting("localhost"));
    ASSERT_TRUE(runProgram("curl", {"-sS", "--cacert", dir.file("zentrol-ca.pem"), "-x", proxy(port),
                                    "https://localhost:" + std::to_string(origin->port()) + "/"})
                    .succeeded());
    std::vector<uint16_t> listeners;
    server->runOnQueueAndWait([&] { listeners = server->interceptorPorts(); });
    ASSERT_EQ(listeners.size(), 1u);

    // Straight to the interception listener, not through a relay: nothing
    // proves who this is, so local services stay out of reach.
    const std::string listener = std::to_string(listeners[0]);
    const auto result = runProgram("curl", {"-sS", "--cacert", dir.file("zentrol-ca.pem"), "--resolve",
                                            "localhost:" + listener + ":127.0.0.1", "-w", "\n%{http_code}",
                                            "https://localhost:" + listener + "/"});
    ASSERT_TRUE(result.succeeded()) << result.standardError;
    EXPECT_NE(result.standardOutput.find(ProxySession::localServicesRefusal), std::string::npos)
        << result.standardOutput;
    EXPECT_TRUE(result.standardOutput.ends_with("\n502"));
    EXPECT_EQ(origin->requests(), 1);
}

TEST_F(ProxyEngine, MapLocalServesTheFile)
{
    test::writeFile(dir.file("mapped.json"), "{\"mapped\":true}");
    ProxyServer::Configuration config;
    config.rules.mapLocal.emplace_back(UUID::random(), true, "http://api.example.test/users", dir.file("mapped.json"),
                                       200, std::nullopt, false);
    const uint16_t port = start(config);
    const auto result =
        runProgram("curl", {"-sS", "-i", "-x", proxy(port), "http://api.example.test/users"});
    ASSERT_TRUE(result.succeeded()) << result.standardError;
    EXPECT_TRUE(result.standardOutput.ends_with("{\"mapped\":true}"));
    EXPECT_NE(result.standardOutput.find("X-Zentrol: map-local"), std::string::npos) << result.standardOutput;
}

// The files are read one at a time: a pipe or a device in a rule's place
// must neither hold the answers after it nor be read without end.
TEST_F(ProxyEngine, MapLocalRefusesAPipeOrADeviceAtOnceAndServesTheNextFile)
{
    const std::string pipe = dir.file("mapped-pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << std::strerror(errno);
    // Should a reader wait on the pipe after all, a writer coming and going
    // lets it go, so the server can stop.
    struct WriterAtEnd {
        std::string path;
        ~WriterAtEnd()
        {
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
        }
    } writerAtEnd{pipe};
    test::writeFile(dir.file("mapped.json"), "{\"mapped\":true}");
    ProxyServer::Configuration config;
    config.rules.mapLocal.emplace_back(UUID::random(), true, "http://api.example.test/pipe", pipe, 200, std::nullopt,
                                       false);
    config.rules.mapLocal.emplace_back(UUID::random(), true, "http://api.example.test/device", "/dev/zero", 200,
                                       std::nullopt, false);
    config.rules.mapLocal.emplace_back(UUID::random(), true, "http://api.example.test/users", dir.file("mapped.json"),
                                       200, std::nullopt, false);
    const uint16_t port = start(config);
    auto fetch = [&](const std::string& path) {
        // Bounded, so that a held answer fails the case rather than the run.
        return runProgram("curl", {"-sS", "-m", "30", "-w", "\n%{http_code}", "-x", proxy(port),
                                   "http://api.example.test" + path},
                          40);
    };
    for (const auto& [path, file] : std::vector<std::pair<std::string, std::string>>{{"/pipe", pipe},
                                                                                     {"/device", "/dev/zero"}}) {
        SCOPED_TRACE(path);
        const auto refused = fetch(path);
        ASSERT_TRUE(refused.succeeded()) << refused.standardError;
        EXPECT_EQ(refused.standardOutput, "Map Local couldn’t read the file: " + file + " isn’t a regular file\n500");
        const auto served = fetch("/users");
        ASSERT_TRUE(served.succeeded()) << served.standardError;
        EXPECT_EQ(served.standardOutput, "{\"mapped\":true}\n200");
    }
}

TEST_F(ProxyEngine, UpstreamThatRefusesBecomesA502WithItsReason)
{
    const auto closed = std::to_string(test::freePort());
    const uint16_t port = start();
    const auto result = runProgram("curl", {"-sS", "-x", proxy(port), "-w", "\n%{http_code}",
                                            "http://127.0.0.1:" + closed + "/"});
    ASSERT_TRUE(result.succeeded()) << result.standardError;
    EXPECT_NE(result.standardOutput.find("Connection refused"), std::string::npos) << result.standardOutput;
    EXPECT_TRUE(result.standardOutput.ends_with("\n502"));
}

TEST_F(ProxyEngine, OtherDevicesAndTheIPv6LoopbackOnlyWithLANAccess)
{
    test::TestOrigin origin;
    const std::string url = "http://127.0.0.1:" + std::to_string(origin.port()) + "/f.txt";
    // Without LAN access only the IPv4 loopback address listens.
    uint16_t port = start();
    auto result = runProgram("curl", {"-sS", "-x", "http://[::1]:" + std::to_string(port), url});
    EXPECT_FALSE(result.succeeded());
    server->stop();

    // With it, the IPv6 loopback client is admitted and counts as this
    // machine: it may reach local services.
    ProxyServer::Configuration lan;
    lan.allowLAN = true;
    port = start(lan);
    result = runProgram("curl", {"-sS", "-w", "\n%{http_code}", "-x", "http://[::1]:" + std::to_string(port), url});
    ASSERT_TRUE(result.succeeded()) << result.standardError;
    EXPECT_EQ(result.standardOutput, "hello from origin\n\n200");
    result = runProgram("curl", {"-sS", "-w", "\n%{http_code}", "-x", proxy(port), url});
    EXPECT_EQ(result.standardOutput, "hello from origin\n\n200");
}

TEST_F(ProxyEngine, AnUnchangedThrottleKeepsTheBucketsAndANewLatencyRemakesThem)
{
    ProxyServer::Configuration config;
    config.throttle = ThrottleProfile{1000, 1000, 0};
    start(config);
    double tokens = 0;
    server->runOnQueueAndWait([&] {
        server->downBucket()->take(100, 1.0);
        tokens = server->downBucket()->tokens;
    });
    EXPECT_EQ(tokens, 150);
    server->update(config.rules, false, ThrottleProfile{1000, 1000, 0});
    server->runOnQueueAndWait([&] { tokens = server->downBucket()->tokens; });
    EXPECT_EQ(tokens, 150);
    server->update(config.rules, false, ThrottleProfile{1000, 1000, 0.5});
    server->runOnQueueAndWait([&] { tokens = server->downBucket()->tokens; });
    EXPECT_EQ(tokens, 250);
    server->update(config.rules, false, std::nullopt);
    bool none = false;
    server->runOnQueueAndWait([&] { none = !server->downBucket() && !server->upBucket(); });
    EXPECT_TRUE(none);
}

TEST_F(ProxyEngine, RelayRecordsStartOverPastTheirLimit)
{
    start();
    server->runOnQueueAndWait([&] {
        for (uint16_t port = 1; port <= ProxyServer::relayRecordLimit; ++port)
            server->rememberRelay(port, static_cast<uint16_t>(port + 10000), port % 2 == 0);
        EXPECT_EQ(server->relayRecordCount(), ProxyServer::relayRecordLimit);
        // Recording one again is no new entry.
        server->rememberRelay(7, 20000, true);
        EXPECT_EQ(server->relayRecordCount(), ProxyServer::relayRecordLimit);
        server->rememberRelay(60000, 30000, false);
        EXPECT_EQ(server->relayRecordCount(), 1u);
        const auto record = server->relayRecord(60000);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->clientPort, std::optional<uint16_t>(30000));
        EXPECT_FALSE(record->clientIsLocal);
    });
    server->stop();
    size_t left = 1;
    server->runOnQueueAndWait([&] { left = server->relayRecordCount(); });
    EXPECT_EQ(left, 0u);
}

TEST_F(ProxyEngine, MapLocalServesUpTo100MiBAndRefusesMore)
{
    struct Case {
        const char* name;
        uintmax_t size;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"exactly 100 MiB", 104857600, "200 104857600"},
        {"one byte more", 104857601, "500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string("mapped-") + std::to_string(c.size));
        test::writeFile(path, "");
        std::filesystem::resize_file(path, c.size);
        ProxyServer::Configuration config;
        config.rules.mapLocal.emplace_back(UUID::random(), true, "http://files.example.test/big", path, 200,
                                           std::nullopt, false);
        const uint16_t port = start(config);
        const auto result = runProgram("curl", {"-sS", "-o", "/dev/null", "-w", "%{http_code} %{size_download}", "-x",
                                                proxy(port), "http://files.example.test/big"},
                                       // 100 MiB through a sanitized build on a busy machine takes minutes
                                       240);
        ASSERT_TRUE(result.succeeded()) << result.standardError;
        EXPECT_TRUE(result.standardOutput.starts_with(c.expected)) << result.standardOutput;
    }
    const auto refused = finishedFlow([](const ProxyFlow& f) { return f.status() == 500; });
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->responseBody.view().find("File is larger than 100 MB"), std::string::npos);
}

TEST_F(ProxyEngine, TwoTunnelsToOneDecryptedHostAtOnceBothGetThrough)
{
    const auto origin = tlsOrigin();
    const uint16_t port = start(decrypting("localhost"));
    const std::string url = "https://localhost:" + std::to_string(origin->port()) + "/f.txt";
    std::vector<ToolResult> results(2);
    std::vector<std::thread> clients;
    for (auto& result : results)
        clients.emplace_back([&] {
            result = runProgram("curl", {"-sS", "--cacert", dir.file("zentrol-ca.pem"), "-x", proxy(port), url});
        });
    for (auto& client : clients) client.join();
    for (const auto& result : results) {
        ASSERT_TRUE(result.succeeded()) << result.standardError;
        EXPECT_EQ(result.standardOutput, "hello from origin\n");
    }
    EXPECT_EQ(origin->requests(), 2);
}

}  // namespace
}  // namespace zentrol

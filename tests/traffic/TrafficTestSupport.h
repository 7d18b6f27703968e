#pragma once

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <asio.hpp>
#include <asio/ssl.hpp>

#include "Zentrol/TrafficEngine/CertificateAuthority.h"
#include "platform/linux/AnchorTrustSettings.h"
#include "platform/linux/FileKeychain.h"
#include "platform/sim/InMemorySettingsStore.h"
#include "tests/support/TestSupport.h"
#include "zentrol/platform/ToolRunner.h"

namespace zentrol::test {

// Spins the Qt event loop until `done` holds or the time is up.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(15));

// Runs a program (curl, openssl) to completion.
ToolResult runProgram(const std::string& path, std::vector<std::string> arguments, double timeout = 20,
                      std::optional<std::string> input = std::nullopt);

// A certificate authority with its own key store, trust and settings in a
// temporary folder.
struct TestAuthority {
    TempDir dir;
    FileKeychain keychain{dir.file("keychain")};
    AnchorTrustSettings trust{dir.file("keychain/Trust")};
    InMemorySettingsStore settings;
    CertificateAuthority authority;
    explicit TestAuthority(const Clock& clock = SystemClock::shared())
        : authority(keychain, trust, settings, dir.file("Inspector"), clock)
    {
    }
    // Creates and trusts it; writes its PEM to `pemPath` when given.
    void createTrusted(const std::string& pemPath = {});
};

// A small HTTP/1.1 origin on 127.0.0.1, plain or TLS, on its own thread. It
// answers every request (keep-alive) with the body `respond` gives for the
// path; by default "hello from origin\n".
class TestOrigin {
public:
    using Responder = std::function<std::string(const std::string& path)>;
    explicit TestOrigin(CertificateAuthority::Identity identity = nullptr, Responder respond = {});
    ~TestOrigin();
    uint16_t port() const { return port_; }
    int requests() const { return requests_.load(); }

private:
    struct Connection;
    void acceptNext();

    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_{io_};
    std::shared_ptr<asio::ssl::context> tls_;
    Responder respond_;
    uint16_t port_ = 0;
    std::atomic<int> requests_{0};
    std::thread thread_;
};

}  // namespace zentrol::test

#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <asio.hpp>
#include <asio/ssl.hpp>

#include "Zentrol/TrafficEngine/CertificateAuthority.h"
#include "core/traffic/ProxyConnectionMachine.h"
#include "core/traffic/ProxyRuleSet.h"
#include "core/traffic/ThrottlePreset.h"
#include "core/traffic/TokenBucket.h"

namespace zentrol {

class ProxySession;

// A TLS listener on 127.0.0.1 that presents a leaf certificate of the local
// authority for one host and port; its connections become decrypted sessions.
struct InterceptListener {
    std::string host;
    int64_t port = 0;
    asio::ip::tcp::acceptor acceptor;
    std::optional<uint16_t> localPort;
    std::shared_ptr<asio::ssl::context> tls;

    InterceptListener(std::string host, int64_t port, asio::io_context& io)
        : host(std::move(host)), port(port), acceptor(io)
    {
    }
};

// The Traffic Inspector's local HTTP proxy. Everything it owns (listener,
// sessions, interception listeners, relay records, throttle buckets) lives on
// one thread running an io_context: the queue. The public operations may be
// called from any thread and hop onto the queue; the callbacks are called on
// the queue.
class ProxyServer {
public:
    struct Configuration {
        int64_t port = 9093;
        bool allowLAN = false;
        ProxyRuleSet rules;
        bool canDecrypt = false;
        std::optional<ThrottleProfile> throttle;
        friend bool operator==(const Configuration&, const Configuration&) = default;
    };

    using BreakpointResolution = ProxyConnectionMachine::BreakpointResolution;
    using FlowHandler = std::function<void(ProxyFlow&&)>;
    using PausedHandler = std::function<void(int64_t flowID, BreakpointPhase phase)>;
    // Nothing when the listener is ready; the error's description when it fails.
    using StateHandler = std::function<void(const std::optional<std::string>& error)>;
    using ResolvedHandler = std::function<void(const std::string& host, const std::vector<std::string>& addresses)>;
    // A client connection ended, by the number its flows carry.
    using ClosedHandler = std::function<void(uint64_t clientConnection)>;
    // The process behind a client connection from this machine.
    struct ClientName {
        int32_t pid = 0;
        std::string processName;
        uint64_t inode = 0;  // of the client's socket
    };
    // Called once, from any thread, with what was found of a new client.
    using ClientNamed = std::function<void(std::optional<ClientName> name)>;
    // Nothing when the listener is ready; the error when it could not listen.
    using Completion = std::function<void(std::optional<std::error_code> error)>;

    // What a relay toward an interception listener tells the decrypted
    // session that its connection becomes.
    struct RelayRecord {
        std::optional<uint16_t> clientPort;
        bool clientIsLocal = false;
        // The session whose CONNECT the relay carries: it hears when the
        // client's TLS fails.
        std::weak_ptr<ProxySession> tunnel;
    };

    static constexpr int64_t maxRecordedBody = 8 * 1024 * 1024;
    // Freed memory the allocator keeps for the next buffers before it hands
    // any back to the system.
    static constexpr size_t reuseReserveBytes = 8 * 1024 * 1024;
    // Hands the pages that freed bodies left between live blocks back to the
    // system, keeping the reuse reserve.
    static void returnFreedMemory();
    // Lets go of bodies on the file thread rather than the caller's: giving
    // megabytes back to the system stalls the thread that does it, and the
    // caller is the one that takes finished flows in (and draws them).
    void releaseOffThread(std::vector<SharedBytes> bodies);
    // Lets go of flows the caller took from the server on the server's own
    // thread: the allocator of the thread that made their parts then has
    // them back at hand for the next requests, instead of taking every one
    // afresh from a heap another thread keeps handing back to.
    void releaseOnQueue(std::vector<std::unique_ptr<ProxyFlow>> flows);
    static constexpr size_t relayRecordLimit = 4096;

    explicit ProxyServer(CertificateAuthority& authority = CertificateAuthority::shared());
    ~ProxyServer();
    ProxyServer(const ProxyServer&) = delete;
    ProxyServer& operator=(const ProxyServer&) = delete;

    // How long a client may take over a request head once it has begun
    // one; the connection is then answered 408 and closed. Set before start.
    std::chrono::steady_clock::duration headTimeLimit = std::chrono::seconds(60);

    // Set once, before the first start.
    FlowHandler onFlow;
    PausedHandler onPaused;
    StateHandler onState;
    ResolvedHandler onUpstreamResolved;
    ClosedHandler onConnectionClosed;
    // Asked on the queue who is behind each new connection of a client on
    // this machine (decrypted ones aren't asked: their client is the
    // tunnel's). Until `named` is called, or `clientNamingWait` has passed,
    // the session holds what it has for the client, so a client that ends
    // as soon as it has its answer is still there to be found. A connection
    // that ends before `named` is called has its end told after its name.
    // Whoever sets this calls `named` for every connection, and none once
    // the server is gone.
    std::function<void(uint16_t clientPort, uint16_t proxyPort, ClientNamed named)> onClientAccepted;
    // What was found, on the queue: before anything more goes to that
    // client, and always before its end.
    std::function<void(uint64_t clientConnection, uint16_t clientPort, const ClientName& name)> onClientNamed;
    // A look-up takes milliseconds; on a machine busy enough to starve it,
    // a client that waits a moment longer still shows in the App column.
    std::chrono::milliseconds clientNamingWait{2000};  // read on the queue
    // Called on the queue as each start begins, before the port is open: no
    // client of this run has connected yet.
    std::function<void()> onStarting;
    // Bodies being recorded grew by another `recordingNoticeBytes` in all;
    // called on the queue.
    std::function<void()> onRecordingGrew;

    // Stops whatever runs, then listens with the configuration. The
    // completion runs once, on the queue.
    void start(Configuration configuration, Completion completion);
    void stop();
    // New rules, decryption and throttle for the running server and every
    // live session; port and LAN access change only with the next start.
    void update(ProxyRuleSet rules, bool canDecrypt, std::optional<ThrottleProfile> throttle);
    // Hands a breakpoint decision to the session holding that flow.
    void resume(int64_t flowID, BreakpointResolution resolution);
    // Stops on the queue and returns once every connection is closed (the
    // application's termination path).
    void stopAndWait();

    // On the queue.
    void stopNow();
    int64_t nextFlowID() { return ++lastFlowID_; }
    void rebuildBuckets();
    void accept(asio::ip::tcp::socket socket, ProxyConnectionMachine::Context context,
                std::shared_ptr<asio::ssl::context> tls);
    Expected<std::shared_ptr<InterceptListener>, CertificateAuthority::Failure> interceptListener(const std::string& host,
                                                                                                int64_t port);
    void rememberRelay(uint16_t localPort, std::optional<uint16_t> clientPort, bool clientIsLocal,
                       std::weak_ptr<ProxySession> tunnel = {});
    void forgetRelay(uint16_t localPort);
    void sessionEnded(ProxySession* session);
    const Configuration& configuration() const { return config_; }
    TokenBucket* downBucket() { return downBucket_ ? &*downBucket_ : nullptr; }
    TokenBucket* upBucket() { return upBucket_ ? &*upBucket_ : nullptr; }
    const std::shared_ptr<asio::ssl::context>& upstreamTLS() { return upstreamTLS_; }
    asio::io_context& queue() { return io_; }
    // A buffer of `size` bytes to read into. Buffers whose bytes have been
    // sent come back through keepBuffer, so a read into one that held a
    // whole read doesn't clear its bytes first.
    std::string readBuffer(size_t size);
    void keepBuffer(std::string buffer);
    // Lets go of up to `count` of the flows handed back by releaseOnQueue:
    // freed a few at a time as requests come, their pieces are what the
    // next requests take again, at hand.
    void releaseRetired(size_t count);
    // Counts a connection's work in this turn of the loop. Whether the last
    // turn had more than one connection's: writes then wait for the turn's
    // end, and on an idle proxy they leave at once.
    void noteTurnWork();
    bool turnsAreBusy() const { return busyTurns_; }
    // Body bytes the live sessions hold for exchanges still under way; read
    // from any thread.
    int64_t recordingBytes() const { return recordingBytes_.load(std::memory_order_relaxed); }
    static constexpr int64_t recordingNoticeBytes = 4 * 1024 * 1024;
    // On the queue.
    void addRecording(int64_t delta)
    {
        const int64_t total = recordingBytes_.fetch_add(delta, std::memory_order_relaxed) + delta;
        if (delta > 0 && onRecordingGrew && total / recordingNoticeBytes != (total - delta) / recordingNoticeBytes)
            onRecordingGrew();
    }
    // Where Map Local files are read, off the queue.
    asio::thread_pool& fileQueue() { return files_; }

    // Runs `work` on the queue and waits for it; runs it at once when called
    // on the queue.
    void runOnQueueAndWait(const std::function<void()>& work);
    bool isOnQueue() const { return std::this_thread::get_id() == thread_.get_id(); }

    // Read on the queue (tests and the store's status).
    std::optional<uint16_t> listeningPort() const { return listeningPort_; }
    size_t sessionCount() const { return sessions_.size(); }
    size_t interceptorCount() const { return interceptors_.size(); }
    size_t relayRecordCount() const { return relays_.size(); }
    std::optional<RelayRecord> relayRecord(uint16_t localPort) const
    {
        const auto found = relays_.find(localPort);
        return found == relays_.end() ? std::nullopt : std::optional<RelayRecord>(found->second);
    }
    std::vector<uint16_t> interceptorPorts() const;
    // This machine's addresses besides loopback, when the proxy listens on
    // every one of them; none otherwise.
    std::vector<std::string> ownAddresses() const;

private:
    // The answer of `onClientAccepted` for a connection, on the queue.
    void clientNamed(const std::weak_ptr<ProxySession>& session, uint64_t clientConnection, uint16_t clientPort,
                     const std::optional<ClientName>& name);
    void acceptNext();
    void acceptIntercepted(const std::shared_ptr<InterceptListener>& listener);
    std::shared_ptr<asio::ssl::context> makeUpstreamTLS();

    CertificateAuthority& authority_;
    // Run by one thread only (others post to it): its own completions skip
    // the queue's lock.
    asio::io_context io_{1};
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    asio::thread_pool files_{1};
    std::thread thread_;

    std::optional<asio::ip::tcp::acceptor> listener_;
    std::optional<uint16_t> listeningPort_;
    // The listener's last failure to take a connection, until it takes one.
    std::optional<asio::error_code> listenerFailure_;
    uint64_t runGeneration_ = 0;
    Configuration config_;
    std::map<ProxySession*, std::shared_ptr<ProxySession>> sessions_;
    // Connections whose client is being looked for, and whether each has
    // ended meanwhile (its end waits for its name); on the queue.
    std::map<uint64_t, bool> awaitingNames_;
    std::map<std::string, std::shared_ptr<InterceptListener>> interceptors_;
    std::map<uint16_t, RelayRecord> relays_;
    std::optional<TokenBucket> downBucket_;
    std::optional<TokenBucket> upBucket_;
    std::shared_ptr<asio::ssl::context> upstreamTLS_;
    std::atomic<int64_t> lastFlowID_{0};
    std::atomic<int64_t> recordingBytes_{0};
    uint64_t lastClientConnection_ = 0;  // on the queue
    std::vector<std::string> spareBuffers_;
    // Flows handed back and not yet let go; on the queue.
    std::deque<std::unique_ptr<ProxyFlow>> retiredFlows_;
    static constexpr size_t maxRetiredFlows = 512;
    // Work counted in the turn under way; on the queue.
    size_t turnWork_ = 0;
    bool busyTurns_ = false;
};

}  // namespace zentrol

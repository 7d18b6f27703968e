#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <asio.hpp>
#include <asio/ssl.hpp>

#include "Zentrol/TrafficEngine/ProxyServer.h"
#include "Zentrol/TrafficEngine/ProxyStream.h"
#include "core/traffic/ProxyConnectionMachine.h"
#include "core/traffic/SharedBytes.h"

namespace zentrol {

class ProxyServer;
struct InterceptListener;

// One admitted client connection of the proxy server: feeds the connection
// machine every event of the client and of the upstream connection it asks
// for, and carries out the actions it returns. Tunnels and interceptions
// hand the client to a relay. Runs on the server's queue only.
class ProxySession : public std::enable_shared_from_this<ProxySession> {
public:
    using Machine = ProxyConnectionMachine;

    // Bytes read at once from any connection.
    static constexpr size_t readSize = 64 * 1024;
    // A client, upstream or relay connection reads this much at once until
    // a read fills it, and again after a read this size would have held:
    // most only ever carry heads and small bodies, and a waiting read holds
    // its buffer.
    static constexpr size_t firstReadSize = 8 * 1024;
    // Reading from one side pauses while this much waits to go to the other.
    static constexpr size_t backlogLimit = 128 * 1024;
    static constexpr int64_t maxLocalFileBytes = 104857600;  // 100 MiB
    static constexpr int interceptorAttempts = 50;

    ProxySession(ProxyServer& server, std::unique_ptr<ProxyStream> client, Machine machine,
                 std::optional<uint16_t> clientPort, bool clientIsLocal);
    ~ProxySession();

    void start();
    // The session whose CONNECT this decrypted one serves: told when the
    // client's TLS fails, so that the tunnel's flow says why. It is kept
    // until the handshake is over, as its client may leave at once.
    void reportHandshakeTo(std::shared_ptr<ProxySession> tunnel) { tunnel_ = std::move(tunnel); }
    // The client's TLS inside this session's decrypted tunnel failed; said
    // also once the session has ended.
    void interceptionFailed(const Machine::InterceptionFailed& failure);
    // Holds what goes to the client until `clientNamed` or `wait` has passed.
    void holdForName(std::chrono::milliseconds wait);
    // Who the client is, as far as could be found: reported to the server
    // before anything more goes to the client.
    void clientNamed(const std::optional<ProxyServer::ClientName>& name);
    void perform(Machine::Actions actions);
    void feed(Machine::Input input);
    void feedClientBytes(std::string_view bytes);
    void feedUpstreamBytes(std::string_view bytes);
    // Ends the session: every connection is closed and the server forgets it.
    void end();
    // The server's stop: closes everything without telling anyone.
    void abandon();

    Machine& machine() { return machine_; }
    bool ended() const { return ended_; }
    bool clientIsLocal() const { return clientIsLocal_; }
    std::optional<uint16_t> clientPort() const { return clientPort_; }

    // The sentence a network client gets for a target on this machine.
    static constexpr std::string_view localServicesRefusal =
        "Zentrol doesn’t let devices on the network reach this Mac’s local services.";

private:
    // Bytes for one side: a buffer of its own, or a slice of a recording.
    struct Chunk {
        std::string owned;
        SharedBytes::Slice recorded;
        std::string_view view() const { return recorded.empty() ? std::string_view(owned) : recorded.view(); }
    };

    // Chunks waiting for one side, in order; at most one write is in
    // flight, carrying one chunk (when paced) or everything queued. The
    // lists keep their room from one write to the next, so a chunk costs
    // no allocation of its own.
    struct SendQueue {
        // Those from `next` on wait; the ones before it have left.
        std::vector<Chunk> chunks;
        size_t next = 0;
        size_t bytes = 0;
        bool sending = false;
        std::vector<Chunk> inFlight;
        std::vector<asio::const_buffer> buffers;

        bool empty() const { return next == chunks.size(); }
        // Drops what waits.
        void clear()
        {
            chunks.clear();
            next = 0;
            bytes = 0;
        }
        void push(std::string chunk)
        {
            bytes += chunk.size();
            chunks.push_back(Chunk{std::move(chunk), {}});
        }
        void push(SharedBytes::Slice slice)
        {
            bytes += slice.size();
            chunks.push_back(Chunk{{}, std::move(slice)});
        }
        // Moves the next chunk, or all of them, into flight; their size.
        size_t take(bool all);
        // Puts what leaves next in flight, the next chunk alone when the
        // bucket paces it; how long the write waits for the bucket.
        double start(TokenBucket* bucket, double now);
        // What the write in flight sends: a view, so that starting the
        // write copies no list.
        std::span<const asio::const_buffer> sendingNow() const { return buffers; }
        // The write is over: what it sent goes back to the server's spares.
        void landed(ProxyServer& server);

    private:
        static void clearChunks(std::vector<Chunk>& list);
    };

    struct Upstream {
        std::string host;
        uint16_t port = 0;
        bool tls = false;
        bool ready = false;
        bool reading = false;
        asio::ip::tcp::resolver resolver;
        std::unique_ptr<ProxyStream> stream;
        asio::steady_timer delay;
        std::string buffer;
        size_t readSizeNow = firstReadSize;
        explicit Upstream(asio::io_context& io) : resolver(io), delay(io) {}
    };

    struct Relay {
        bool ready = false;
        bool reading = false;
        bool finished = false;  // its sending side was shut
        asio::ip::tcp::socket socket;
        asio::steady_timer retry;
        std::optional<uint16_t> recordedPort;
        std::string buffer;
        size_t readSizeNow = firstReadSize;
        explicit Relay(asio::io_context& io) : socket(io), retry(io) {}
    };

    using Endpoints = std::vector<asio::ip::tcp::endpoint>;

    // Client side.
    void handshakeClient();
    void readClient();
    // What a read of the client brought into its buffer.
    void clientRead(asio::error_code error, size_t size);
    void clientGone();
    // The client ended its sending side cleanly.
    void clientFinished();
    void pumpClient();
    // Starts the write of what is in flight; whether it is over already.
    bool writeClientNow();
    void finishClient();

    // Upstream side.
    void connectUpstream(const std::string& host, int64_t port, bool tls);
    void resolveUpstream(const std::shared_ptr<Upstream>& upstream);
    void upstreamResolved(const std::shared_ptr<Upstream>& upstream, const Endpoints& endpoints);
    void connectEndpoints(const std::shared_ptr<Upstream>& upstream,
                          const std::vector<asio::ip::tcp::endpoint>& endpoints);
    void upstreamReady(const std::shared_ptr<Upstream>& upstream);
    void upstreamFailed(const std::shared_ptr<Upstream>& upstream, const std::string& text);
    void readUpstream();
    void upstreamRead(const std::shared_ptr<Upstream>& upstream, asio::error_code error, size_t size);
    void pumpUpstream();
    bool writeUpstreamNow();
    void closeUpstream();

    // Relays.
    void resolveTunnel(const std::string& host, int64_t port);
    void startTunnel(const std::string& host, int64_t port, std::string pending,
                     const std::vector<std::string>& addresses);
    void startInterception(const std::string& host, int64_t port, std::string pending,
                           const std::vector<std::string>& addresses);
    void relayToInterceptor(std::shared_ptr<InterceptListener> listener, int attemptsLeft);
    void startRelay(const Endpoints& endpoints);
    void startRelayToInterceptor(uint16_t port);
    void relayConnected();
    void readRelay();
    void pumpRelay();
    // Ends what goes through the relay, as the client ended it; the answers
    // still come back.
    void finishRelay();

    // Pumps the sides and reports what is due at the end of this turn of
    // the loop.
    void settleAtTurnEnd(bool upstream, bool client);
    // Hands a flow or pause to the server's owner.
    void report(Machine::Action& action);
    void reportDue();
    // Starts the time limit when the client has begun a head, stops it when
    // the head has ended or the connection has other work.
    void watchHead();
    void loadLocalFile(int64_t flowID, const std::string& path);
    // Looks host up (an address needs no lookup) and hands what it found to
    // `found` on the queue, never before the caller returns: what the
    // machine is told of it must follow the actions being performed.
    void lookUp(asio::ip::tcp::resolver& resolver, const std::string& host, uint16_t port,
                std::function<void(const asio::error_code&, Endpoints)> found);
    // Feeds the machine once the actions being performed are done.
    void feedLater(Machine::Input input);
    bool refusesLocalTarget(const std::string& host) const;
    // Addresses a network client may reach: no loopback, none of this
    // machine's own.
    std::vector<asio::ip::tcp::endpoint> reachable(const std::vector<asio::ip::tcp::endpoint>& endpoints) const;
    static double uptime();

    ProxyServer& server_;
    std::unique_ptr<ProxyStream> client_;
    Machine machine_;
    std::shared_ptr<Upstream> upstream_;
    std::shared_ptr<Relay> relay_;
    // Looks up the destination of a CONNECT before it is answered.
    asio::ip::tcp::resolver tunnelResolver_;
    SendQueue clientQueue_;
    SendQueue upstreamQueue_;
    SendQueue relayQueue_;
    asio::steady_timer clientPace_;
    asio::steady_timer upstreamPace_;
    asio::steady_timer closeTimer_;
    asio::steady_timer nameWait_;
    bool holdingForName_ = false;
    bool nameReported_ = false;
    // Runs from the first byte of a request head until the head ends.
    asio::steady_timer headTimer_;
    bool headTimerRunning_ = false;
    uint64_t headWatches_ = 0;
    std::string clientBuffer_;
    size_t clientReadSize_ = firstReadSize;
    bool clientReading_ = false;
    bool clientReady_ = false;
    bool ended_ = false;
    bool closeAfterSends_ = false;
    bool closing_ = false;
    bool endAfterRelaySends_ = false;
    // The client sends nothing more; it may still read.
    bool clientFinished_ = false;
    // Reading the client waits for the answer to its offer to switch.
    bool clientHeldForAnswer_ = false;
    std::optional<uint16_t> clientPort_;
    bool clientIsLocal_ = false;
    std::shared_ptr<ProxySession> tunnel_;
    // What is due at the end of the turn: the pumps, then the flows and
    // pauses of the writes they make.
    bool settlePosted_ = false;
    bool upstreamPumpDue_ = false;
    bool clientPumpDue_ = false;
    std::vector<Machine::Action> dueReports_;
    // What this session last added to the server's count of bodies being
    // recorded.
    int64_t recording_ = 0;
};

}  // namespace zentrol

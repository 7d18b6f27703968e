#include "Zentrol/TrafficEngine/ProxySession.h"

#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "Zentrol/TrafficEngine/ProxyServer.h"
#include "core/common/AtomicFile.h"
#include "core/common/Overloaded.h"
#include "core/traffic/ProxyAccessPolicy.h"

namespace zentrol {

namespace {

using tcp = asio::ip::tcp;

constexpr auto tlsCloseGrace = std::chrono::seconds(1);
constexpr auto interceptorRetry = std::chrono::milliseconds(20);

std::chrono::steady_clock::duration seconds(double value)
{
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(value));
}

// This machine's own addresses, for refusing them to network clients.
std::vector<asio::ip::address> interfaceAddresses()
{
    std::vector<asio::ip::address> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return out;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr) continue;
        if (entry->ifa_addr->sa_family == AF_INET) {
            const auto* sin = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            out.push_back(asio::ip::address_v4(ntohl(sin->sin_addr.s_addr)));
        } else if (entry->ifa_addr->sa_family == AF_INET6) {
            const auto* sin6 = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            asio::ip::address_v6::bytes_type bytes;
            std::copy(std::begin(sin6->sin6_addr.s6_addr), std::end(sin6->sin6_addr.s6_addr), bytes.begin());
            out.push_back(asio::ip::address_v6(bytes));
        }
    }
    ::freeifaddrs(list);
    return out;
}

asio::ip::address plainAddress(const asio::ip::address& address)
{
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    return address;
}

// What a read brought: a read that fills most of the buffer hands the buffer
// itself on (a fresh one takes its place at the next read), so a queued piece
// never holds more than twice its bytes; a smaller one is copied out of it.
std::string takeRead(std::string& buffer, size_t size)
{
    if (size < ProxySession::readSize / 2) return std::string(buffer.data(), size);
    std::string bytes = std::move(buffer);
    bytes.resize(size);
    buffer = std::string();
    return bytes;
}

bool growsAfterFill(size_t readSizeNow, size_t size)
{
    return readSizeNow < ProxySession::readSize && size >= readSizeNow;
}

bool shrinksAfterRead(size_t readSizeNow, size_t size)
{
    return readSizeNow > ProxySession::firstReadSize && size < ProxySession::firstReadSize;
}

// A read that filled a buffer shorter than the full size makes the reads
// after it full-sized; one that a first-sized buffer would have held makes
// them first-sized again, so a connection that waits holds a small buffer.
void resizeAfterRead(std::string& buffer, size_t& readSizeNow, size_t size)
{
    if (growsAfterFill(readSizeNow, size)) readSizeNow = ProxySession::readSize;
    else if (shrinksAfterRead(readSizeNow, size)) readSizeNow = ProxySession::firstReadSize;
    else return;
    buffer = std::string();
}

// The bytes of a short read, parsed where they lie. When the reads after it
// are to be first-sized the buffer is let go, and kept in `held` until the
// bytes are parsed: a read that the parse sets off takes a small buffer.
std::string_view shortRead(std::string& buffer, size_t& readSizeNow, size_t size, std::string& held)
{
    if (!shrinksAfterRead(readSizeNow, size)) return std::string_view(buffer.data(), size);
    readSizeNow = ProxySession::firstReadSize;
    held = std::exchange(buffer, std::string());
    return std::string_view(held.data(), size);
}

void noDelay(tcp::socket& socket)
{
    asio::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
}

}  // namespace

namespace {

// Chunks a write carries at most: what one sendmsg takes.
constexpr size_t maxChunksInFlight = 64;
// A list of chunks grown past this by a backlog lets its room go once empty.
constexpr size_t keptChunkRoom = 256;

}  // namespace

void ProxySession::SendQueue::clearChunks(std::vector<Chunk>& list)
{
    if (list.capacity() > keptChunkRoom) list = {};
    else list.clear();
}

size_t ProxySession::SendQueue::take(bool all)
{
    size_t size = 0;
    clearChunks(inFlight);
    buffers.clear();
    if (all && next == 0 && chunks.size() <= maxChunksInFlight) {
        // All of it leaves: the lists trade places instead of moving chunks.
        std::swap(inFlight, chunks);
        size = bytes;
    } else {
        do {
            Chunk& chunk = chunks[next++];
            size += chunk.view().size();
            inFlight.push_back(std::move(chunk));
        } while (all && next < chunks.size() && inFlight.size() < maxChunksInFlight);
    }
    bytes -= size;
    if (next == chunks.size()) {
        clearChunks(chunks);
        next = 0;
    } else if (next >= maxChunksInFlight && 2 * next >= chunks.size()) {
        // What has left goes from the front now and then, not at every take.
        chunks.erase(chunks.begin(), chunks.begin() + static_cast<ptrdiff_t>(next));
        next = 0;
    }
    for (const auto& chunk : inFlight) buffers.emplace_back(asio::buffer(chunk.view()));
    return size;
}

double ProxySession::SendQueue::start(TokenBucket* bucket, double now)
{
    sending = true;
    const size_t size = take(bucket == nullptr);
    return bucket ? bucket->take(static_cast<int64_t>(size), now) : 0;
}

void ProxySession::SendQueue::landed(ProxyServer& server)
{
    sending = false;
    for (auto& chunk : inFlight)
        // Only a buffer as large as a whole read is worth keeping.
        if (chunk.recorded.empty() && chunk.owned.capacity() >= readSize) server.keepBuffer(std::move(chunk.owned));
    clearChunks(inFlight);
    buffers.clear();
}

ProxySession::ProxySession(ProxyServer& server, std::unique_ptr<ProxyStream> client, Machine machine,
                           std::optional<uint16_t> clientPort, bool clientIsLocal)
    : server_(server), client_(std::move(client)), machine_(std::move(machine)), tunnelResolver_(server.queue()),
      clientPace_(server.queue()), upstreamPace_(server.queue()), closeTimer_(server.queue()), nameWait_(server.queue()),
      headTimer_(server.queue()), clientPort_(clientPort), clientIsLocal_(clientIsLocal)
{
}

ProxySession::~ProxySession() { server_.addRecording(-recording_); }

double ProxySession::uptime()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void ProxySession::start()
{
    noDelay(client_->socket());
    if (client_->isTLS()) handshakeClient();
    else {
        clientReady_ = true;
        readClient();
    }
}

void ProxySession::holdForName(std::chrono::milliseconds wait)
{
    holdingForName_ = true;
    nameWait_.expires_after(wait);
    nameWait_.async_wait([self = shared_from_this()](asio::error_code error) {
        if (error || self->ended_ || !self->holdingForName_) return;
        // Not found in time: the client isn't kept waiting any longer.
        self->holdingForName_ = false;
        self->pumpClient();
    });
}

void ProxySession::clientNamed(const std::optional<ProxyServer::ClientName>& name)
{
    if (ended_) return;
    if (name && !nameReported_ && server_.onClientNamed && clientPort_) {
        nameReported_ = true;
        server_.onClientNamed(machine_.options().clientConnection, *clientPort_, *name);
    }
    if (!holdingForName_) return;
    holdingForName_ = false;
    nameWait_.cancel();
    pumpClient();
}

namespace {

// What a failed handshake of a client says of its TLS; nothing when the
// client only went away (a tunnel it opened and left unused).
std::optional<ProxyConnectionMachine::InterceptionFailed> handshakeFailure(const asio::error_code& error)
{
    using Failure = ProxyConnectionMachine::InterceptionFailed;
    if (error.category() != asio::error::get_ssl_category()) return std::nullopt;
    switch (ERR_GET_REASON(static_cast<unsigned long>(error.value()))) {
    case SSL_R_UNEXPECTED_EOF_WHILE_READING: return std::nullopt;
    // Bytes that are no TLS record: plain HTTP, or anything else.
    case SSL_R_HTTP_REQUEST:
    case SSL_R_HTTPS_PROXY_REQUEST:
    case SSL_R_WRONG_VERSION_NUMBER:
    case SSL_R_UNKNOWN_PROTOCOL:
    case SSL_R_PACKET_LENGTH_TOO_LONG:
    case SSL_R_RECORD_LENGTH_MISMATCH: return Failure{Failure::Reason::noTLS, {}};
    default: break;
    }
    // OpenSSL's own words, an alert's among them, without its library's name.
    const char* reason = ::ERR_reason_error_string(static_cast<unsigned long>(error.value()));
    return Failure{Failure::Reason::handshake, reason ? std::string(reason) : error.message()};
}

}  // namespace

void ProxySession::handshakeClient()
{
    client_->tls()->async_handshake(asio::ssl::stream_base::server, [self = shared_from_this()](asio::error_code error) {
        const auto tunnel = std::exchange(self->tunnel_, nullptr);
        if (self->ended_) return;
        if (error) {
            if (const auto failure = handshakeFailure(error); failure && tunnel) tunnel->interceptionFailed(*failure);
            self->end();
            return;
        }
        self->clientReady_ = true;
        self->readClient();
        self->pumpClient();
    });
}

namespace {

Date wallClockNow()
{
    return Date::fromTimeIntervalSince1970(
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
}

}  // namespace

void ProxySession::interceptionFailed(const Machine::InterceptionFailed& failure)
{
    Machine::Actions actions = machine_.handle(failure, wallClockNow());
    for (auto& action : actions) report(action);
}

void ProxySession::feed(Machine::Input input)
{
    if (ended_) return;
    perform(machine_.handle(std::move(input), wallClockNow()));
}

void ProxySession::feedClientBytes(std::string_view bytes)
{
    if (ended_) return;
    perform(machine_.handleClientBytes(bytes, wallClockNow()));
}

void ProxySession::feedUpstreamBytes(std::string_view bytes)
{
    if (ended_) return;
    perform(machine_.handleUpstreamBytes(bytes, wallClockNow()));
}

// MARK: Client

void ProxySession::readClient()
{
    if (ended_ || closing_ || clientReading_ || !clientReady_ || clientFinished_) return;
    // Back-pressure: hold the client while the other side has a backlog, or
    // while what it sent behind an offer to switch waits for the answer.
    if ((relay_ ? relayQueue_.bytes : upstreamQueue_.bytes) > backlogLimit) return;
    if (!relay_ && machine_.clientBytesKept() > backlogLimit) {
        clientHeldForAnswer_ = true;
        return;
    }
    clientReading_ = true;
    // Read into a buffer of the connection's own: a socket that has nothing
    // more is then left to announce its next bytes, with no call to ask.
    if (clientBuffer_.empty()) clientBuffer_ = server_.readBuffer(clientReadSize_);
    client_->readSome(asio::buffer(clientBuffer_), [self = shared_from_this()](asio::error_code error, size_t size) {
        self->clientRead(error, size);
    });
}

void ProxySession::clientRead(asio::error_code error, size_t size)
{
    clientReading_ = false;
    if (ended_ || closing_) return;
    if (size > 0 && !relay_ && size < readSize / 2 && !growsAfterFill(clientReadSize_, size)) {
        // A short read is parsed where it lies, and the buffer stays for
        // the next one.
        std::string held;
        feedClientBytes(shortRead(clientBuffer_, clientReadSize_, size, held));
    } else if (size > 0) {
        std::string taken = takeRead(clientBuffer_, size);
        resizeAfterRead(clientBuffer_, clientReadSize_, size);
        if (relay_) {
            relayQueue_.push(std::move(taken));
            pumpRelay();
        } else {
            feed(Machine::ClientData{std::move(taken)});
        }
    }
    if (ended_) return;
    if (!error) readClient();
    // A clean end of the client's stream may be a half-close: it may still
    // read the answers to what it sent.
    else if (error == asio::error::eof) clientFinished();
    else clientGone();
}

void ProxySession::clientFinished()
{
    if (ended_) return;
    clientFinished_ = true;
    if (relay_) {
        // The relay's far side hears the same end, and answers on.
        pumpRelay();
        return;
    }
    feed(Machine::ClientFinishedSending{});
    // A machine that finished without asking to close has nothing more to
    // send.
    if (!ended_ && machine_.isDone() && !closeAfterSends_ && !closing_) end();
}

void ProxySession::clientGone()
{
    if (ended_) return;
    if (relay_) {
        // What the client sent before it went still reaches the relay.
        if (relayQueue_.empty() && !relayQueue_.sending) end();
        else endAfterRelaySends_ = true;
        return;
    }
    feed(Machine::ClientClosed{});
    end();
}

void ProxySession::pumpClient()
{
    // A write the socket takes at once is over here: the next one follows
    // in this loop rather than from a handler of its own.
    for (;;) {
        if (ended_ || clientQueue_.sending || !clientReady_ || holdingForName_) return;
        if (clientQueue_.empty()) {
            if (closeAfterSends_) {
                closeAfterSends_ = false;
                finishClient();
                return;
            }
            // The backlog is gone: the sides that were held may read again.
            if (upstream_ && upstream_->ready) readUpstream();
            if (relay_ && relay_->ready) readRelay();
            return;
        }
        if (const double wait = clientQueue_.start(server_.downBucket(), uptime()); wait > 0) {
            clientPace_.expires_after(seconds(wait));
            clientPace_.async_wait([self = shared_from_this()](asio::error_code error) {
                if (error || self->ended_) return;
                if (self->writeClientNow()) self->pumpClient();
            });
            return;
        }
        if (!writeClientNow()) return;
    }
}

bool ProxySession::writeClientNow()
{
    const bool written = client_->write(clientQueue_.sendingNow(), [this] {
        return [self = shared_from_this()](asio::error_code error, size_t) {
            self->clientQueue_.landed(self->server_);
            if (self->ended_) return;
            // A failed write means the client is gone; its read sees that too.
            if (error) {
                self->clientGone();
                return;
            }
            self->pumpClient();
        };
    });
    if (written) clientQueue_.landed(server_);
    return written;
}

// Sends the end of the stream once everything queued has left, then ends.
void ProxySession::finishClient()
{
    closing_ = true;
    if (auto* tls = client_->tls()) {
        // close_notify, but never wait long for the client's answer.
        closeTimer_.expires_after(tlsCloseGrace);
        closeTimer_.async_wait([self = shared_from_this()](asio::error_code error) {
            if (!error) self->end();
        });
        tls->async_shutdown([self = shared_from_this()](asio::error_code) { self->end(); });
        return;
    }
    asio::error_code ignored;
    client_->socket().shutdown(tcp::socket::shutdown_send, ignored);
    end();
}

void ProxySession::end()
{
    if (ended_) return;
    abandon();
    if (relay_ && relay_->recordedPort) server_.forgetRelay(*relay_->recordedPort);
    server_.sessionEnded(this);
}

void ProxySession::abandon()
{
    // What was recorded is reported before the session goes, as the
    // server's owner may stop listening once it has.
    reportDue();
    ended_ = true;
    clientPace_.cancel();
    upstreamPace_.cancel();
    closeTimer_.cancel();
    nameWait_.cancel();
    headTimer_.cancel();
    if (upstream_) {
        upstream_->resolver.cancel();
        upstream_->delay.cancel();
        if (upstream_->stream) upstream_->stream->close();
    }
    tunnelResolver_.cancel();
    if (relay_) {
        relay_->retry.cancel();
        asio::error_code ignored;
        relay_->socket.close(ignored);
    }
    client_->close();
}

// MARK: Actions

namespace {

// A flow report that a later one among the same settled actions replaces
// before anything else is said of that flow: the store would keep only the
// later one, so the earlier one need not travel.
bool supersededReport(const ProxyConnectionMachine::Actions& actions, size_t report, size_t end)
{
    const int64_t id = std::get<ProxyConnectionMachine::Flow>(actions[report]).flow.id;
    for (size_t next = report + 1; next < end; ++next) {
        if (const auto* flow = std::get_if<ProxyConnectionMachine::Flow>(&actions[next]))
            if (flow->flow.id == id) return true;
        if (const auto* paused = std::get_if<ProxyConnectionMachine::Paused>(&actions[next]))
            if (paused->flowID == id) return false;
    }
    return false;
}

}  // namespace

void ProxySession::perform(Machine::Actions actions)
{
    // Bytes that consecutive actions queue for one side leave in one write
    // (a response's head and the body that came with it reach the client
    // together), and the flows they describe are reported once the writes
    // are under way. Any other action first settles what is pending, so
    // every action still takes effect in the machine's order. What the
    // last actions leave due is settled at the end of a busy turn.
    bool upstreamDue = false;
    bool clientDue = false;
    // The flows and pauses among the actions before `at` not reported yet
    // start at `reportFrom`.
    size_t at = 0;
    size_t reportFrom = 0;
    server_.noteTurnWork();
    const auto settle = [&](bool last = false) {
        const bool later = last && !ended_ && server_.turnsAreBusy();
        if (!later) {
            if (std::exchange(upstreamDue, false)) pumpUpstream();
            if (std::exchange(clientDue, false)) pumpClient();
            reportDue();
        }
        for (; reportFrom < at; ++reportFrom) {
            Machine::Action& report = actions[reportFrom];
            const bool isFlow = std::holds_alternative<Machine::Flow>(report);
            if (isFlow ? supersededReport(actions, reportFrom, at) : !std::holds_alternative<Machine::Paused>(report))
                continue;
            if (later) dueReports_.push_back(std::move(report));
            else this->report(report);
        }
        if (later) settleAtTurnEnd(std::exchange(upstreamDue, false), std::exchange(clientDue, false));
    };
    for (; at < actions.size(); ++at) {
        Machine::Action& action = actions[at];
        if (ended_) break;
        if (auto* a = std::get_if<Machine::SendUpstream>(&action)) {
            if (a->bytes.empty()) continue;
            upstreamQueue_.push(std::move(a->bytes));
            upstreamDue = true;
            continue;
        }
        if (auto* a = std::get_if<Machine::SendClient>(&action)) {
            if (a->view().empty()) continue;
            if (!a->recorded.empty()) clientQueue_.push(std::move(a->recorded));
            else clientQueue_.push(std::move(a->bytes));
            clientDue = true;
            continue;
        }
        // Reported at the next settle.
        if (std::holds_alternative<Machine::Flow>(action) || std::holds_alternative<Machine::Paused>(action)) continue;
        settle();
        if (ended_) break;
        std::visit(Overloaded{
                       [&](Machine::ConnectUpstream& a) { connectUpstream(a.host, a.port, a.tls); },
                       [&](Machine::ResolveHost& a) { resolveTunnel(a.host, a.port); },
                       [&](Machine::StartTunnel& a) {
                           startTunnel(a.host, a.port, std::move(a.pending), a.addresses);
                       },
                       [&](Machine::StartInterception& a) {
                           startInterception(a.host, a.port, std::move(a.pending), a.addresses);
                       },
                       [&](Machine::LoadLocalFile& a) { loadLocalFile(a.flowID, a.path); },
                       [&](Machine::CloseUpstream&) { closeUpstream(); },
                       [&](Machine::CloseClient&) {
                           closeAfterSends_ = true;
                           pumpClient();
                       },
                       [](auto&) {},
                   },
                   action);
    }
    // What was recorded before the session ended is still reported (the
    // pumps do nothing once it has).
    settle(true);
    Machine::recycle(std::move(actions));
    // The bytes the machine kept may have gone with these actions.
    if (clientHeldForAnswer_ && machine_.clientBytesKept() <= backlogLimit) {
        clientHeldForAnswer_ = false;
        readClient();
    }
    if (const int64_t recording = machine_.recordingBytes(); recording != recording_) {
        server_.addRecording(recording - recording_);
        recording_ = recording;
    }
    watchHead();
}

void ProxySession::report(Machine::Action& action)
{
    if (auto* flow = std::get_if<Machine::Flow>(&action)) {
        if (!server_.onFlow) return;
        server_.onFlow(std::move(flow->flow));
        // Two flows may be let go for each one reported (one evicted, one
        // replaced).
        server_.releaseRetired(2);
    } else if (auto* paused = std::get_if<Machine::Paused>(&action)) {
        if (server_.onPaused) server_.onPaused(paused->flowID, paused->phase);
    }
}

void ProxySession::reportDue()
{
    for (auto& action : dueReports_) report(action);
    dueReports_.clear();
}

void ProxySession::settleAtTurnEnd(bool upstream, bool client)
{
    // At load, writes wait for the other connections that are ready in this
    // turn of the loop: a peer that a burst of writes reaches then wakes
    // once for the burst, not once for each, which costs both sides more
    // than the proxy's own work. What the session queues meanwhile goes
    // behind, so each side's bytes still leave in the machine's order; the
    // flows follow their writes as they would at once.
    upstreamPumpDue_ = upstreamPumpDue_ || upstream;
    clientPumpDue_ = clientPumpDue_ || client;
    if (settlePosted_ || (!upstreamPumpDue_ && !clientPumpDue_ && dueReports_.empty())) return;
    settlePosted_ = true;
    asio::post(server_.queue(), [self = shared_from_this()] {
        self->settlePosted_ = false;
        if (std::exchange(self->upstreamPumpDue_, false)) self->pumpUpstream();
        if (std::exchange(self->clientPumpDue_, false)) self->pumpClient();
        self->reportDue();
    });
}

void ProxySession::watchHead()
{
    const bool waiting = !ended_ && !relay_ && machine_.awaitsRestOfHead();
    if (waiting == headTimerRunning_) return;
    headTimerRunning_ = waiting;
    if (!waiting) {
        headTimer_.cancel();
        return;
    }
    // Measured from the head's first byte: a client that trickles it in
    // byte by byte does not put the limit off.
    headTimer_.expires_after(server_.headTimeLimit);
    // A wait that ended just as it was stopped must not end a later head.
    const uint64_t watch = ++headWatches_;
    headTimer_.async_wait([self = shared_from_this(), watch](asio::error_code error) {
        if (error || self->ended_ || !self->headTimerRunning_ || watch != self->headWatches_) return;
        self->headTimerRunning_ = false;
        self->feed(Machine::HeadTimedOut{});
    });
}

bool ProxySession::refusesLocalTarget(const std::string& host) const
{
    return !clientIsLocal_ && ProxyAccessPolicy::isLocalTarget(host);
}

std::vector<tcp::endpoint> ProxySession::reachable(const std::vector<tcp::endpoint>& endpoints) const
{
    std::vector<tcp::endpoint> out;
    std::optional<std::vector<asio::ip::address>> own;
    for (const auto& endpoint : endpoints) {
        const auto address = plainAddress(endpoint.address());
        if (!clientIsLocal_) {
            if (address.is_loopback() || address.is_unspecified()) continue;
            if (!own) own = interfaceAddresses();
            bool isOwn = false;
            for (const auto& mine : *own) isOwn = isOwn || plainAddress(mine) == address;
            if (isOwn) continue;
        }
        out.emplace_back(address, endpoint.port());
    }
    return out;
}

// MARK: Upstream

void ProxySession::connectUpstream(const std::string& host, int64_t requestedPort, bool tls)
{
    closeUpstream();
    if (refusesLocalTarget(host)) {
        feedLater(Machine::UpstreamFailed{std::string(localServicesRefusal)});
        return;
    }
    const int64_t port = std::clamp<int64_t>(requestedPort, 0, 65535);
    if (port == 0) {
        feedLater(Machine::UpstreamFailed{"Invalid port " + std::to_string(requestedPort)});
        return;
    }
    auto upstream = std::make_shared<Upstream>(server_.queue());
    upstream->host = host;
    upstream->port = static_cast<uint16_t>(port);
    upstream->tls = tls;
    upstream_ = upstream;
    const auto& throttle = server_.configuration().throttle;
    if (throttle && throttle->latency > 0) {
        upstream->delay.expires_after(seconds(throttle->latency));
        upstream->delay.async_wait([self = shared_from_this(), upstream](asio::error_code error) {
            if (error || self->ended_ || self->upstream_ != upstream) return;
            self->resolveUpstream(upstream);
        });
    } else {
        resolveUpstream(upstream);
    }
}

void ProxySession::lookUp(tcp::resolver& resolver, const std::string& host, uint16_t port,
                          std::function<void(const asio::error_code&, Endpoints)> found)
{
    asio::error_code notAnAddress;
    const auto literal = asio::ip::make_address(host, notAnAddress);
    if (!notAnAddress) {
        asio::post(server_.queue(), [found = std::move(found), endpoint = tcp::endpoint(literal, port)] {
            found({}, {endpoint});
        });
        return;
    }
    resolver.async_resolve(host, std::to_string(port), tcp::resolver::numeric_service,
                           [found = std::move(found)](asio::error_code error, tcp::resolver::results_type results) {
                               Endpoints endpoints;
                               if (!error)
                                   for (const auto& entry : results) endpoints.push_back(entry.endpoint());
                               found(error, std::move(endpoints));
                           });
}

void ProxySession::feedLater(Machine::Input input)
{
    asio::post(server_.queue(), [self = shared_from_this(), input = std::move(input)]() mutable {
        self->feed(std::move(input));
    });
}

namespace {

std::vector<std::string> addressTexts(const std::vector<tcp::endpoint>& endpoints)
{
    std::vector<std::string> texts;
    for (const auto& endpoint : endpoints) texts.push_back(plainAddress(endpoint.address()).to_string());
    return texts;
}

}  // namespace

void ProxySession::resolveUpstream(const std::shared_ptr<Upstream>& upstream)
{
    lookUp(upstream->resolver, upstream->host, upstream->port,
           [self = shared_from_this(), upstream](const asio::error_code& error, Endpoints endpoints) {
               if (error == asio::error::operation_aborted) return;
               if (self->ended_ || self->upstream_ != upstream) return;
               if (error) {
                   self->upstreamFailed(upstream, error.message());
                   return;
               }
               self->upstreamResolved(upstream, endpoints);
           });
}

// The machine judges the addresses first: it may answer the request itself
// and close this upstream instead.
void ProxySession::upstreamResolved(const std::shared_ptr<Upstream>& upstream, const Endpoints& endpoints)
{
    feed(Machine::Resolved{addressTexts(endpoints), std::nullopt});
    if (ended_ || upstream_ != upstream) return;
    connectEndpoints(upstream, reachable(endpoints));
}

void ProxySession::connectEndpoints(const std::shared_ptr<Upstream>& upstream,
                                    const std::vector<tcp::endpoint>& endpoints)
{
    if (endpoints.empty()) {
        upstreamFailed(upstream, std::string(localServicesRefusal));
        return;
    }
    const auto self = shared_from_this();
    if (upstream->tls) upstream->stream = std::make_unique<ProxyStream>(tcp::socket(server_.queue()), *server_.upstreamTLS());
    else upstream->stream = std::make_unique<ProxyStream>(tcp::socket(server_.queue()));
    asio::async_connect(upstream->stream->socket(), endpoints, [self, upstream](asio::error_code error,
                                                                               const tcp::endpoint&) {
        if (self->ended_ || self->upstream_ != upstream) return;
        if (error) {
            self->upstreamFailed(upstream, error.message());
            return;
        }
        noDelay(upstream->stream->socket());
        if (!upstream->tls) {
            self->upstreamReady(upstream);
            return;
        }
        SSL* ssl = upstream->stream->tls()->native_handle();
        asio::error_code parseError;
        const auto literal = asio::ip::make_address(upstream->host, parseError);
        if (parseError) {
            SSL_set_tlsext_host_name(ssl, upstream->host.c_str());
            SSL_set1_host(ssl, upstream->host.c_str());
        } else {
            X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), literal.to_string().c_str());
        }
        upstream->stream->tls()->async_handshake(
            asio::ssl::stream_base::client, [self, upstream](asio::error_code error) {
                if (self->ended_ || self->upstream_ != upstream) return;
                if (error) self->upstreamFailed(upstream, error.message());
                else self->upstreamReady(upstream);
            });
    });
}

void ProxySession::upstreamFailed(const std::shared_ptr<Upstream>& upstream, const std::string& text)
{
    if (upstream->stream) upstream->stream->close();
    if (upstream_ == upstream) upstream_.reset();
    feed(Machine::UpstreamFailed{text});
}

void ProxySession::upstreamReady(const std::shared_ptr<Upstream>& upstream)
{
    upstream->ready = true;
    if (server_.onUpstreamResolved) {
        asio::error_code error;
        const auto remote = upstream->stream->socket().remote_endpoint(error);
        if (!error) server_.onUpstreamResolved(upstream->host, {plainAddress(remote.address()).to_string()});
    }
    feed(Machine::UpstreamConnected{});
    if (ended_ || upstream_ != upstream) return;
    pumpUpstream();
    readUpstream();
}

void ProxySession::readUpstream()
{
    const auto upstream = upstream_;
    if (ended_ || !upstream || !upstream->ready || upstream->reading) return;
    if (clientQueue_.bytes > backlogLimit) return;
    upstream->reading = true;
    if (upstream->buffer.empty()) upstream->buffer = server_.readBuffer(upstream->readSizeNow);
    upstream->stream->readSome(asio::buffer(upstream->buffer), [self = shared_from_this(), upstream](
                                                                    asio::error_code error, size_t size) {
        self->upstreamRead(upstream, error, size);
    });
}

void ProxySession::upstreamRead(const std::shared_ptr<Upstream>& upstream, asio::error_code error, size_t size)
{
    upstream->reading = false;
    if (ended_ || upstream_ != upstream) return;
    if (size > 0 && size < readSize / 2 && !growsAfterFill(upstream->readSizeNow, size)) {
        // As with the client's: parsed where it lies. The upstream is held,
        // so its buffer outlives the call.
        std::string held;
        feedUpstreamBytes(shortRead(upstream->buffer, upstream->readSizeNow, size, held));
    } else if (size > 0) {
        std::string taken = takeRead(upstream->buffer, size);
        resizeAfterRead(upstream->buffer, upstream->readSizeNow, size);
        feed(Machine::UpstreamData{std::move(taken)});
    }
    if (ended_ || upstream_ != upstream) return;
    if (!error) {
        readUpstream();
        return;
    }
    upstream_.reset();
    upstream->stream->close();
    feed(Machine::UpstreamClosed{});
}

void ProxySession::pumpUpstream()
{
    // As for the client: a write taken at once lets the next follow here.
    for (;;) {
        if (ended_ || !upstream_ || !upstream_->ready) return;
        if (upstreamQueue_.sending) return;
        if (upstreamQueue_.empty()) {
            readClient();
            return;
        }
        if (const double wait = upstreamQueue_.start(server_.upBucket(), uptime()); wait > 0) {
            upstreamPace_.expires_after(seconds(wait));
            upstreamPace_.async_wait([self = shared_from_this(), upstream = upstream_](asio::error_code error) {
                if (error || self->ended_) return;
                if (self->upstream_ != upstream) {
                    self->upstreamQueue_.landed(self->server_);
                    return;
                }
                if (self->writeUpstreamNow()) self->pumpUpstream();
            });
            return;
        }
        if (!writeUpstreamNow()) return;
    }
}

bool ProxySession::writeUpstreamNow()
{
    const bool written = upstream_->stream->write(upstreamQueue_.sendingNow(), [this] {
        return [self = shared_from_this(), upstream = upstream_](asio::error_code, size_t) {
            self->upstreamQueue_.landed(self->server_);
            if (self->ended_) return;
            // A failed write shows up as the upstream's read failing.
            self->pumpUpstream();
        };
    });
    if (written) upstreamQueue_.landed(server_);
    return written;
}

void ProxySession::closeUpstream()
{
    if (!upstream_) return;
    upstream_->resolver.cancel();
    upstream_->delay.cancel();
    if (upstream_->stream) upstream_->stream->close();
    upstream_.reset();
    // Bytes meant for that connection go nowhere now.
    upstreamQueue_.clear();
}

// MARK: Relays

void ProxySession::resolveTunnel(const std::string& host, int64_t port)
{
    const uint16_t tunnelPort = port >= 1 && port <= 65535 ? static_cast<uint16_t>(port) : 443;
    lookUp(tunnelResolver_, host, tunnelPort, [self = shared_from_this()](const asio::error_code& error, Endpoints endpoints) {
        if (error == asio::error::operation_aborted || self->ended_) return;
        if (error) self->feed(Machine::Resolved{{}, error.message()});
        else self->feed(Machine::Resolved{addressTexts(endpoints), std::nullopt});
    });
}

void ProxySession::startTunnel(const std::string& host, int64_t port, std::string pending,
                               const std::vector<std::string>& addresses)
{
    const uint16_t tunnelPort = port >= 1 && port <= 65535 ? static_cast<uint16_t>(port) : 443;
    // Exactly the addresses the machine judged: a second lookup could
    // answer differently.
    Endpoints endpoints;
    for (const auto& text : addresses) {
        asio::error_code notAnAddress;
        const auto address = asio::ip::make_address(text, notAnAddress);
        if (!notAnAddress) endpoints.emplace_back(address, tunnelPort);
    }
    endpoints = reachable(endpoints);
    if (refusesLocalTarget(host) || endpoints.empty()) {
        closeAfterSends_ = true;
        pumpClient();
        return;
    }
    relayQueue_.push(std::move(pending));
    startRelay(endpoints);
}

void ProxySession::startInterception(const std::string& host, int64_t port, std::string pending,
                                     const std::vector<std::string>& addresses)
{
    if (refusesLocalTarget(host)) {
        closeAfterSends_ = true;
        pumpClient();
        return;
    }
    auto listener = server_.interceptListener(host, port);
    if (!listener) {
        // No identity for the host: it passes untouched instead.
        startTunnel(host, port, std::move(pending), addresses);
        return;
    }
    relayQueue_.push(std::move(pending));
    relay_ = std::make_shared<Relay>(server_.queue());
    relayToInterceptor(std::move(*listener), interceptorAttempts);
}

void ProxySession::relayToInterceptor(std::shared_ptr<InterceptListener> listener, int attemptsLeft)
{
    if (listener->localPort) {
        startRelayToInterceptor(*listener->localPort);
        return;
    }
    if (attemptsLeft < 1) {
        closeAfterSends_ = true;
        pumpClient();
        return;
    }
    relay_->retry.expires_after(interceptorRetry);
    relay_->retry.async_wait([self = shared_from_this(), listener, attemptsLeft](asio::error_code error) {
        if (error || self->ended_) return;
        self->relayToInterceptor(listener, attemptsLeft - 1);
    });
}

void ProxySession::startRelayToInterceptor(uint16_t port)
{
    if (!relay_) relay_ = std::make_shared<Relay>(server_.queue());
    const auto relay = relay_;
    // The relay's own port is known before it connects, so the decrypted
    // session is never admitted without its record.
    asio::error_code error;
    relay->socket.open(tcp::v4(), error);
    if (!error) relay->socket.bind(tcp::endpoint(asio::ip::address_v4::loopback(), 0), error);
    if (!error) {
        const uint16_t localPort = relay->socket.local_endpoint(error).port();
        if (!error) {
            server_.rememberRelay(localPort, clientPort_, clientIsLocal_, weak_from_this());
            relay->recordedPort = localPort;
        }
    }
    if (error) {
        end();
        return;
    }
    relay->socket.async_connect(tcp::endpoint(asio::ip::address_v4::loopback(), port),
                                [self = shared_from_this(), relay](asio::error_code error) {
                                    if (self->ended_) return;
                                    if (error) self->end();
                                    else self->relayConnected();
                                });
}

void ProxySession::startRelay(const Endpoints& endpoints)
{
    if (!relay_) relay_ = std::make_shared<Relay>(server_.queue());
    const auto relay = relay_;
    asio::async_connect(relay->socket, endpoints, [self = shared_from_this(), relay](asio::error_code error,
                                                                                     const tcp::endpoint&) {
        if (self->ended_) return;
        if (error) self->end();
        else self->relayConnected();
    });
}

void ProxySession::relayConnected()
{
    relay_->ready = true;
    noDelay(relay_->socket);
    pumpRelay();
    readRelay();
}

void ProxySession::pumpRelay()
{
    const auto relay = relay_;
    if (ended_ || !relay || !relay->ready || relayQueue_.sending) return;
    if (relayQueue_.empty()) {
        if (endAfterRelaySends_) end();
        else if (clientFinished_) finishRelay();
        else readClient();
        return;
    }
    relayQueue_.sending = true;
    relayQueue_.take(true);
    asio::async_write(relay->socket, relayQueue_.sendingNow(), [self = shared_from_this()](asio::error_code error, size_t) {
        self->relayQueue_.landed(self->server_);
        if (self->ended_) return;
        if (error) self->end();
        else self->pumpRelay();
    });
}

void ProxySession::finishRelay()
{
    if (relay_->finished) return;
    relay_->finished = true;
    asio::error_code ignored;
    relay_->socket.shutdown(tcp::socket::shutdown_send, ignored);
}

void ProxySession::readRelay()
{
    const auto relay = relay_;
    if (ended_ || closing_ || !relay || !relay->ready || relay->reading || closeAfterSends_) return;
    if (clientQueue_.bytes > backlogLimit) return;
    relay->reading = true;
    if (relay->buffer.empty()) relay->buffer = server_.readBuffer(relay->readSizeNow);
    relay->socket.async_read_some(asio::buffer(relay->buffer), [self = shared_from_this(), relay](asio::error_code error,
                                                                                                  size_t size) {
        relay->reading = false;
        if (self->ended_) return;
        // Paced like everything else sent to the client, and in order: the
        // end of the stream goes only after the last paced bytes.
        if (size > 0) {
            self->clientQueue_.push(takeRead(relay->buffer, size));
            resizeAfterRead(relay->buffer, relay->readSizeNow, size);
        }
        if (error) self->closeAfterSends_ = true;
        self->pumpClient();
        if (!error) self->readRelay();
    });
}

// MARK: Map Local

void ProxySession::loadLocalFile(int64_t flowID, const std::string& path)
{
    std::weak_ptr<ProxySession> weak = weak_from_this();
    asio::post(server_.fileQueue(), [weak, flowID, path, &io = server_.queue()] {
        std::optional<std::string> bytes;
        std::optional<std::string> error;
        // Opened without waiting, and judged by what was opened: a pipe or
        // a device in the chosen place would hold every later answer.
        auto read = AtomicFile::readStored(path, maxLocalFileBytes);
        if (read) bytes = std::move(read->bytes);
        else if (read.error().code == EFBIG) error = "File is larger than 100 MB";
        else if (read.error().code == ENODEV || read.error().code == ENXIO) error = path + " isn’t a regular file";
        else error = "Can’t read " + path;
        if (weak.expired()) return;
        asio::post(io, [weak, flowID, bytes = std::move(bytes), error = std::move(error)]() mutable {
            const auto self = weak.lock();
            if (!self || self->ended_) return;
            self->feed(Machine::LocalFile{flowID, std::move(bytes), std::move(error)});
        });
    });
}

}  // namespace zentrol

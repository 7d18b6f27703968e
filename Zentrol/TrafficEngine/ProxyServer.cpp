#include "Zentrol/TrafficEngine/ProxyServer.h"

#include <ifaddrs.h>
#include <malloc.h>
#include <netinet/in.h>

#include <algorithm>
#include <future>
#include <mutex>

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "Zentrol/TrafficEngine/ProxySession.h"
#include "core/traffic/ProxyAccessPolicy.h"
#include "core/traffic/ProxyHost.h"

namespace zentrol {

namespace {

using tcp = asio::ip::tcp;

constexpr auto acceptRetry = std::chrono::milliseconds(100);

// Offers HTTP/1.1 and nothing else: a client that only speaks h2 goes on
// without an agreed protocol.
int selectHTTP11(SSL*, const unsigned char** out, unsigned char* outLength, const unsigned char* in,
                 unsigned int inLength, void*)
{
    static const unsigned char http11[] = {8, 'h', 't', 't', 'p', '/', '1', '.', '1'};
    unsigned char* selected = nullptr;
    if (SSL_select_next_proto(&selected, outLength, http11, sizeof http11, in, inLength) != OPENSSL_NPN_NEGOTIATED)
        return SSL_TLSEXT_ERR_NOACK;
    *out = selected;
    return SSL_TLSEXT_ERR_OK;
}

// Addresses only: a prefetch never reads, so it may reach before an object.
void prefetchLines(uintptr_t start, size_t bytes)
{
    for (size_t offset = 0; offset < bytes; offset += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(start + offset), 1, 3);
}

void prefetchLines(const void* start, size_t bytes) { prefetchLines(reinterpret_cast<uintptr_t>(start), bytes); }

void prefetchText(const std::string& text) { SharedBytes::prefetchPiece(text.data()); }

// What freeing a flow touches, `hop` pointers away from the flow itself:
// 0 the flow, 1 what it points at, 2 the pieces of those, 3 the rest.
void prefetchFlow(const ProxyFlow& flow, int hop)
{
    const HTTPRequestHead& request = flow.request.get();
    switch (hop) {
    // With the allocator's word before it, which freeing it reads.
    case 0: prefetchLines(reinterpret_cast<uintptr_t>(&flow) - 16, sizeof flow + 16); break;
    case 1:
        prefetchText(flow.target.scheme);
        prefetchText(flow.target.host);
        prefetchText(flow.target.path);
        if (flow.originalURL) prefetchText(*flow.originalURL);
        if (flow.appName) prefetchText(*flow.appName);
        prefetchText(flow.state.message);
        // The request head lives in its shared block, after the counts.
        prefetchLines(reinterpret_cast<uintptr_t>(&request) - 16, sizeof request + 16);
        if (flow.response) {
            prefetchText(flow.response->version);
            prefetchText(flow.response->reason);
            const auto& fields = flow.response->headers.fields;
            if (!fields.empty()) prefetchLines(fields.data(), fields.size() * sizeof fields.front());
        }
        flow.requestBody.prefetchRelease(0);
        flow.responseBody.prefetchRelease(0);
        break;
    case 2:
        prefetchText(request.method);
        prefetchText(request.target);
        prefetchText(request.version);
        if (!request.headers.fields.empty())
            prefetchLines(request.headers.fields.data(),
                          request.headers.fields.size() * sizeof request.headers.fields.front());
        if (flow.response) {
            for (const auto& field : flow.response->headers.fields) {
                prefetchText(field.name);
                prefetchText(field.value);
            }
        }
        flow.requestBody.prefetchRelease(1);
        flow.responseBody.prefetchRelease(1);
        break;
    default:
        for (const auto& field : request.headers.fields) {
            prefetchText(field.name);
            prefetchText(field.value);
        }
        flow.requestBody.prefetchRelease(2);
        flow.responseBody.prefetchRelease(2);
        break;
    }
}

std::shared_ptr<X509> parseCertificate(const std::string& der)
{
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    return cert ? std::shared_ptr<X509>(cert, X509_free) : nullptr;
}

std::optional<TokenBucket> bucket(double bytesPerSec) { return TokenBucket(bytesPerSec); }

// Recorded bodies are buffers of up to megabytes made and dropped as fast as
// responses pass, freed on another thread than the one that made them. Each
// gets pages of its own: a body is resident only as far as it has arrived,
// and a freed one goes back to the system at once instead of leaving holes
// that small blocks pin. Read buffers and the rest keep a small reserve of
// freed memory for reuse.
void keepLargeBuffersForReuse()
{
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 256 * 1024);
        mallopt(M_TRIM_THRESHOLD, static_cast<int>(ProxyServer::reuseReserveBytes));
    });
}

}  // namespace

void ProxyServer::returnFreedMemory() { ::malloc_trim(reuseReserveBytes); }

void ProxyServer::releaseOffThread(std::vector<SharedBytes> bodies)
{
    if (bodies.empty()) return;
    asio::post(files_, [bodies = std::move(bodies)] {});
}

void ProxyServer::releaseOnQueue(std::vector<std::unique_ptr<ProxyFlow>> flows)
{
    if (flows.empty()) return;
    asio::post(io_, [this, flows = std::move(flows)]() mutable {
        for (auto& flow : flows) retiredFlows_.push_back(std::move(flow));
        // Past what the traffic lets go of as it comes, at once.
        while (retiredFlows_.size() > maxRetiredFlows) retiredFlows_.pop_front();
    });
}

void ProxyServer::releaseRetired(size_t count)
{
    // A retired flow is thousands of flows old and none of it is in the
    // cache: freed piece after piece, each would wait on memory. The flows
    // next in line are asked for one pointer hop further at each call, so
    // by the time one is freed its pieces have arrived.
    for (size_t i = 0; i < count && !retiredFlows_.empty(); ++i) retiredFlows_.pop_front();
    const size_t ahead = std::min(retiredFlows_.size(), 4 * count);
    for (size_t i = 0; i < ahead; ++i) prefetchFlow(*retiredFlows_[i], 3 - static_cast<int>(i / count));
}

void ProxyServer::noteTurnWork()
{
    if (turnWork_++ > 0) return;
    // Runs after what is ready in this turn.
    asio::post(io_, [this] {
        busyTurns_ = turnWork_ > 1;
        turnWork_ = 0;
    });
}

ProxyServer::ProxyServer(CertificateAuthority& authority)
    : authority_(authority), work_(asio::make_work_guard(io_)), thread_([this] { io_.run(); })
{
    keepLargeBuffersForReuse();
}

ProxyServer::~ProxyServer()
{
    stopAndWait();
    work_.reset();
    io_.stop();
    thread_.join();
    files_.join();
}

void ProxyServer::runOnQueueAndWait(const std::function<void()>& work)
{
    if (isOnQueue()) {
        work();
        return;
    }
    std::promise<void> done;
    asio::post(io_, [&] {
        work();
        done.set_value();
    });
    done.get_future().wait();
}

std::shared_ptr<asio::ssl::context> ProxyServer::makeUpstreamTLS()
{
    auto context = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
    SSL_CTX* native = context->native_handle();
    SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
    static const unsigned char http11[] = {8, 'h', 't', 't', 'p', '/', '1', '.', '1'};
    SSL_CTX_set_alpn_protos(native, http11, sizeof http11);
    asio::error_code ignored;
    context->set_default_verify_paths(ignored);
    X509_STORE* store = SSL_CTX_get_cert_store(native);
    for (const auto& anchor : authority_.trust().anchors())
        if (auto cert = parseCertificate(anchor)) X509_STORE_add_cert(store, cert.get());
    context->set_verify_mode(asio::ssl::verify_peer);
    return context;
}

void ProxyServer::start(Configuration configuration, Completion completion)
{
    asio::post(io_, [this, configuration = std::move(configuration), completion = std::move(completion)]() mutable {
        stopNow();
        if (onStarting) onStarting();
        config_ = std::move(configuration);
        rebuildBuckets();
        upstreamTLS_ = makeUpstreamTLS();
        if (config_.port < 0 || config_.port > 65535) {
            completion(std::make_error_code(std::errc::invalid_argument));
            return;
        }
        const auto port = static_cast<uint16_t>(config_.port);
        tcp::acceptor acceptor(io_);
        asio::error_code error;
        tcp::endpoint endpoint = config_.allowLAN ? tcp::endpoint(asio::ip::address_v6::any(), port)
                                                  : tcp::endpoint(asio::ip::address_v4::loopback(), port);
        acceptor.open(endpoint.protocol(), error);
        if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
        // Every interface, IPv4 clients included as mapped addresses.
        if (!error && config_.allowLAN) acceptor.set_option(asio::ip::v6_only(false), error);
        if (!error) acceptor.bind(endpoint, error);
        if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
        if (error) {
            completion(error);
            return;
        }
        listeningPort_ = acceptor.local_endpoint(error).port();
        listener_.emplace(std::move(acceptor));
        ++runGeneration_;
        acceptNext();
        completion(std::nullopt);
        if (onState) onState(std::nullopt);
    });
}

namespace {

// Failures that pass: the listener tries again.
bool passes(const asio::error_code& error)
{
    return error == asio::error::no_descriptors || error == asio::error::no_buffer_space ||
           error == asio::error::no_memory || error == std::errc::too_many_files_open_in_system;
}

}  // namespace

void ProxyServer::acceptNext()
{
    if (!listener_) return;
    const uint64_t generation = runGeneration_;
    listener_->async_accept([this, generation](asio::error_code error, tcp::socket socket) {
        if (generation != runGeneration_ || !listener_) return;
        if (error == asio::error::connection_aborted) {
            // A client that gave up before it was taken: nothing failed.
            acceptNext();
            return;
        }
        if (error) {
            // The listener cannot take connections: the view says so, once
            // for each failure, and again when it works (out of descriptors
            // passes; anything else ends it until the next start).
            if (!listenerFailure_ || *listenerFailure_ != error) {
                listenerFailure_ = error;
                if (onState) onState(error.message());
            }
            if (!passes(error)) return;
            auto timer = std::make_shared<asio::steady_timer>(io_, acceptRetry);
            timer->async_wait([this, timer, generation](asio::error_code) {
                if (generation == runGeneration_) acceptNext();
            });
            return;
        }
        if (listenerFailure_) {
            listenerFailure_.reset();
            if (onState) onState(std::nullopt);
        }
        // The port it really listens on (the system picks one for port 0).
        auto context = ProxyConnectionMachine::Context::proxy(listeningPort_.value_or(config_.port));
        context.ownAddresses = ownAddresses();
        accept(std::move(socket), std::move(context), nullptr);
        acceptNext();
    });
}

void ProxyServer::stop()
{
    asio::post(io_, [this] { stopNow(); });
}

void ProxyServer::stopAndWait()
{
    runOnQueueAndWait([this] { stopNow(); });
}

void ProxyServer::stopNow()
{
    ++runGeneration_;
    if (listener_) {
        asio::error_code ignored;
        listener_->close(ignored);
        listener_.reset();
    }
    listeningPort_.reset();
    listenerFailure_.reset();
    auto sessions = std::move(sessions_);
    sessions_.clear();
    awaitingNames_.clear();
    for (auto& [_, session] : sessions) {
        session->abandon();
        if (onConnectionClosed) onConnectionClosed(session->machine().options().clientConnection);
    }
    for (auto& [_, interceptor] : interceptors_) {
        asio::error_code ignored;
        interceptor->acceptor.close(ignored);
    }
    interceptors_.clear();
    relays_.clear();
}

void ProxyServer::rebuildBuckets()
{
    if (!config_.throttle) {
        downBucket_.reset();
        upBucket_.reset();
        return;
    }
    downBucket_ = bucket(config_.throttle->downBytesPerSec);
    upBucket_ = bucket(config_.throttle->upBytesPerSec);
}

void ProxyServer::update(ProxyRuleSet rules, bool canDecrypt, std::optional<ThrottleProfile> throttle)
{
    asio::post(io_, [this, rules = std::move(rules), canDecrypt, throttle] {
        config_.rules = rules;
        config_.canDecrypt = canDecrypt;
        const bool throttleChanged = config_.throttle != throttle;
        config_.throttle = throttle;
        if (throttleChanged) rebuildBuckets();
        for (auto& [_, session] : sessions_) {
            auto& machine = session->machine();
            machine.setRules(rules);
            auto options = machine.options();
            options.canDecrypt = canDecrypt;
            machine.setOptions(options);
        }
    });
}

void ProxyServer::resume(int64_t flowID, BreakpointResolution resolution)
{
    asio::post(io_, [this, flowID, resolution = std::move(resolution)] {
        std::vector<std::shared_ptr<ProxySession>> holding;
        for (auto& [_, session] : sessions_)
            if (!session->ended() && session->machine().pausedFlowID() == flowID) holding.push_back(session);
        for (auto& session : holding) session->feed(ProxyConnectionMachine::Resume{flowID, resolution});
    });
}

void ProxyServer::accept(tcp::socket socket, ProxyConnectionMachine::Context context,
                         std::shared_ptr<asio::ssl::context> tls)
{
    asio::error_code error;
    const tcp::endpoint remote = socket.remote_endpoint(error);
    if (error) return;
    const std::string address = remote.address().to_string();
    if (!ProxyAccessPolicy::isAllowedClient(address, config_.allowLAN)) {
        socket.close(error);
        return;
    }
    std::optional<uint16_t> clientPort = remote.port();
    bool clientIsLocal = ProxyAccessPolicy::isLoopbackClient(address);
    std::shared_ptr<ProxySession> tunnel;
    if (context.kind == ProxyConnectionMachine::Context::Kind::decrypted) {
        // Only a relay record proves who is behind a decrypted connection;
        // without one it gets a network client's restrictions.
        const auto record = relays_.find(remote.port());
        if (record != relays_.end()) {
            clientIsLocal = record->second.clientIsLocal;
            clientPort = record->second.clientPort;
            tunnel = record->second.tunnel.lock();
        } else {
            clientIsLocal = false;
        }
    }
    ProxyConnectionMachine::Options options;
    options.maxRecordedBody = maxRecordedBody;
    options.canDecrypt = config_.canDecrypt;
    options.clientIsLocal = clientIsLocal;
    // The store keeps only a flow's last report of a read.
    options.reportEveryHead = false;
    // A body in flight is held once, by its recording.
    options.sendRecordedSlices = true;
    options.clientConnection = ++lastClientConnection_;
    ProxyConnectionMachine machine(std::move(context), config_.rules, options, [this] { return nextFlowID(); },
                                   clientPort);
    auto stream = tls ? std::make_unique<ProxyStream>(std::move(socket), *tls)
                      : std::make_unique<ProxyStream>(std::move(socket));
    auto session = std::make_shared<ProxySession>(*this, std::move(stream), std::move(machine), clientPort,
                                                  clientIsLocal);
    session->reportHandshakeTo(std::move(tunnel));
    sessions_[session.get()] = session;
    const bool decrypted = session->machine().context().kind == ProxyConnectionMachine::Context::Kind::decrypted;
    if (onClientAccepted && clientIsLocal && !decrypted && clientPort && listeningPort_) {
        session->holdForName(clientNamingWait);
        const uint64_t connection = options.clientConnection;
        awaitingNames_[connection] = false;
        std::weak_ptr<ProxySession> weak = session;
        onClientAccepted(*clientPort, *listeningPort_,
                         [this, weak, connection, port = *clientPort](std::optional<ClientName> name) {
                             asio::post(io_, [this, weak, connection, port, name = std::move(name)] {
                                 clientNamed(weak, connection, port, name);
                             });
                         });
    }
    session->start();
}

void ProxyServer::sessionEnded(ProxySession* session)
{
    const uint64_t connection = session->machine().options().clientConnection;
    if (const auto awaiting = awaitingNames_.find(connection); awaiting != awaitingNames_.end()) awaiting->second = true;
    else if (onConnectionClosed) onConnectionClosed(connection);
    sessions_.erase(session);
}

void ProxyServer::clientNamed(const std::weak_ptr<ProxySession>& session, uint64_t clientConnection,
                              uint16_t clientPort, const std::optional<ClientName>& name)
{
    const auto awaiting = awaitingNames_.find(clientConnection);
    // Let go by a stop, which told its end already.
    if (awaiting == awaitingNames_.end()) return;
    const bool ended = awaiting->second;
    awaitingNames_.erase(awaiting);
    if (!ended) {
        if (const auto held = session.lock()) held->clientNamed(name);
        return;
    }
    // The look-up outlasted the connection (the wait ran out on a busy
    // machine, and the client had its answer and left): its flows still take
    // the name, and only then is its end told.
    if (name && onClientNamed) onClientNamed(clientConnection, clientPort, *name);
    if (onConnectionClosed) onConnectionClosed(clientConnection);
}

std::string ProxyServer::readBuffer(size_t size)
{
    // A short buffer is made afresh: the spares are for full reads.
    if (size < ProxySession::readSize) return std::string(size, '\0');
    std::string buffer;
    if (!spareBuffers_.empty()) {
        buffer = std::move(spareBuffers_.back());
        spareBuffers_.pop_back();
    }
    buffer.resize(size);
    return buffer;
}

void ProxyServer::keepBuffer(std::string buffer)
{
    // Only buffers that were whole reads, and few of them (4 MiB at most).
    constexpr size_t maxSpares = 64;
    const size_t readSize = ProxySession::readSize;
    if (buffer.capacity() < readSize || buffer.capacity() >= 2 * readSize || spareBuffers_.size() >= maxSpares) return;
    spareBuffers_.push_back(std::move(buffer));
}

Expected<std::shared_ptr<InterceptListener>, CertificateAuthority::Failure> ProxyServer::interceptListener(
    const std::string& host, int64_t port)
{
    const std::string key = host + ":" + std::to_string(port);
    if (const auto found = interceptors_.find(key); found != interceptors_.end() && found->second->localPort)
        return found->second;
    const auto identity = authority_.identity(host);
    if (!identity) return Unexpected{identity.error()};

    auto tls = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
    SSL_CTX* native = tls->native_handle();
    SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
    SSL_CTX_set_alpn_select_cb(native, selectHTTP11, nullptr);
    if (SSL_CTX_use_certificate(native, (*identity)->certificate.get()) != 1 ||
        SSL_CTX_use_PrivateKey(native, (*identity)->key.get()) != 1)
        return Unexpected{CertificateAuthority::Failure::crypto("Leaf certificate rejected")};
    if (auto chain = parseCertificate((*identity)->authorityDER)) SSL_CTX_add1_chain_cert(native, chain.get());

    auto listener = std::make_shared<InterceptListener>(host, port, io_);
    listener->tls = std::move(tls);
    asio::error_code error;
    const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), 0);
    listener->acceptor.open(endpoint.protocol(), error);
    if (!error) listener->acceptor.bind(endpoint, error);
    if (!error) listener->acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (!error) listener->localPort = listener->acceptor.local_endpoint(error).port();
    if (error) return Unexpected{CertificateAuthority::Failure::crypto(error.message())};
    interceptors_[key] = listener;
    acceptIntercepted(listener);
    return listener;
}

void ProxyServer::acceptIntercepted(const std::shared_ptr<InterceptListener>& listener)
{
    std::weak_ptr<InterceptListener> weak = listener;
    listener->acceptor.async_accept([this, weak](asio::error_code error, tcp::socket socket) {
        const auto listener = weak.lock();
        if (!listener || !listener->acceptor.is_open()) return;
        if (error == asio::error::operation_aborted) return;
        if (!error) {
            // A request inside the tunnel that names the proxy's own port
            // would come back round through it.
            auto context = ProxyConnectionMachine::Context::decrypted(listener->host, listener->port,
                                                                      listeningPort_.value_or(0));
            context.ownAddresses = ownAddresses();
            accept(std::move(socket), std::move(context), listener->tls);
        }
        acceptIntercepted(listener);
    });
}

void ProxyServer::rememberRelay(uint16_t localPort, std::optional<uint16_t> clientPort, bool clientIsLocal,
                                std::weak_ptr<ProxySession> tunnel)
{
    if (relays_.size() >= relayRecordLimit && !relays_.contains(localPort)) relays_.clear();
    relays_[localPort] = RelayRecord{clientPort, clientIsLocal, std::move(tunnel)};
}

std::vector<uint16_t> ProxyServer::interceptorPorts() const
{
    std::vector<uint16_t> ports;
    for (const auto& [_, listener] : interceptors_)
        if (listener->localPort) ports.push_back(*listener->localPort);
    return ports;
}

void ProxyServer::forgetRelay(uint16_t localPort) { relays_.erase(localPort); }

std::vector<std::string> ProxyServer::ownAddresses() const
{
    // Listening on loopback only, no other address reaches the proxy.
    std::vector<std::string> texts;
    if (!config_.allowLAN) return texts;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return texts;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr) continue;
        std::optional<asio::ip::address> address;
        if (entry->ifa_addr->sa_family == AF_INET) {
            const auto* sin = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            address = asio::ip::address_v4(ntohl(sin->sin_addr.s_addr));
        } else if (entry->ifa_addr->sa_family == AF_INET6) {
            const auto* sin6 = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            asio::ip::address_v6::bytes_type bytes;
            std::copy(std::begin(sin6->sin6_addr.s6_addr), std::end(sin6->sin6_addr.s6_addr), bytes.begin());
            address = asio::ip::address_v6(bytes);
        }
        if (!address || address->is_loopback()) continue;
        if (const auto host = ProxyHost::read(address->to_string()); host && host->isAddress())
            texts.push_back(host->text);
    }
    ::freeifaddrs(list);
    return texts;
}

}  // namespace zentrol

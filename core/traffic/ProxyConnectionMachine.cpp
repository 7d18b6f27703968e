#include "core/traffic/ProxyConnectionMachine.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/common/Overloaded.h"
#include "core/traffic/HTTPBodyEncoder.h"
#include "core/traffic/ProxyAccessPolicy.h"

namespace zentrol {
namespace {

using Event = HTTPMessageParser::Event;

constexpr std::string_view connectionEstablished = "HTTP/1.1 200 Connection Established\r\n\r\n";
constexpr std::string_view ownPortText = "That’s Zentrol’s own proxy port.";

bool contains(const std::vector<std::string>& tokens, std::string_view token)
{
    return std::find(tokens.begin(), tokens.end(), token) != tokens.end();
}

// Appends what fits under the recording limit; the rest is only counted.
void record(SharedBytes& recorded, std::string_view piece, int64_t limit, bool& truncated)
{
    const int64_t room = std::max<int64_t>(limit - static_cast<int64_t>(recorded.size()), 0);
    if (static_cast<int64_t>(piece.size()) > room) {
        piece = piece.substr(0, static_cast<size_t>(room));
        truncated = true;
    }
    recorded.append(piece);
}

SharedBytes firstBytes(std::string_view body, int64_t limit)
{
    return SharedBytes(body.substr(0, static_cast<size_t>(std::max<int64_t>(limit, 0))));
}

// Drops the hop-by-hop fields and those the message's Connection field
// names. Framing fields stay whatever Connection says: without them the
// other side would read the body as the next message.
void removeHopByHop(HTTPHeaders& headers, const std::vector<std::string>& connectionTokens)
{
    const auto isHopByHop = [&](const HTTPHeaders::Field& field) {
        if (HTTPHeaders::namesEqual(field.name, "Transfer-Encoding") ||
            HTTPHeaders::namesEqual(field.name, "Content-Length"))
            return false;
        const auto named = [&](std::string_view name) { return HTTPHeaders::namesEqual(field.name, name); };
        return std::any_of(ProxyConnectionMachine::hopByHopHeaders.begin(),
                           ProxyConnectionMachine::hopByHopHeaders.end(), named) ||
               std::any_of(connectionTokens.begin(), connectionTokens.end(), named);
    };
    headers.fields.erase(std::remove_if(headers.fields.begin(), headers.fields.end(), isHopByHop),
                         headers.fields.end());
}

bool carriesHopMarker(const HTTPRequestHead& head)
{
    return head.headers.contains(ProxyConnectionMachine::hopMarkerField);
}

}  // namespace

ProxyConnectionMachine::ProxyConnectionMachine(Context context, ProxyRuleSet rules, Options options,
                                               IDAllocator nextID, std::optional<uint16_t> clientPort)
    : context_(std::move(context)),
      rules_(std::move(rules)),
      options_(options),
      nextID_(std::move(nextID)),
      clientPort_(clientPort)
{
}

std::optional<int64_t> ProxyConnectionMachine::pausedFlowID() const
{
    if (!current_ || !current_->flow.state.isPaused()) return std::nullopt;
    return current_->flow.id;
}

ProxyConnectionMachine::Actions ProxyConnectionMachine::handle(Input input, Date now)
{
    Actions out;
    std::visit(Overloaded{
                   [&](ClientData& data) {
                       if (mode_ == Mode::http) receiveRequestBytes(data.bytes, now, out);
                       else if (mode_ == Mode::raw) out.push_back(SendUpstream{std::move(data.bytes)});
                   },
                   [&](UpstreamData& data) {
                       if (mode_ == Mode::http) receiveResponse(data.bytes, now, out);
                       else if (mode_ == Mode::raw) out.push_back(SendClient{std::move(data.bytes)});
                   },
                   [&](const UpstreamFailed& failure) { upstreamEnded(failure.text, now, out); },
                   [&](const UpstreamClosed&) { upstreamEnded(std::nullopt, now, out); },
                   [&](const Resume& r) { resume(r.flowID, r.resolution, now, out); },
                   [&](const LocalFile& file) { localFile(file, now, out); },
                   [&](const UpstreamConnected&) { upstreamConnected(now, out); },
                   [&](const ClientClosed&) { clientClosed(now, out); },
               },
               input);
    return out;
}

// MARK: - Client side

void ProxyConnectionMachine::receiveRequestBytes(std::string_view bytes, Date now, Actions& out)
{
    auto events = requestParser_.parse(bytes);
    if (!events) {
        const std::string text = fmt::format("Zentrol couldn’t read this request ({}).", rawValue(events.error()));
        // With an exchange in progress a reply would read as its response:
        // that exchange fails instead, and the connection closes.
        if (current_) {
            failCurrent(text, now, out);
            return;
        }
        auto [head, body] = HTTPResponseHead::localReply(400, text);
        sendLocalResponse(std::move(head), std::move(body), true, true, now, out);
        shutDown(out);
        return;
    }
    for (auto& event : *events) queued_.push_back(std::move(event));
    drainQueue(now, out);
}

void ProxyConnectionMachine::drainQueue(Date now, Actions& out)
{
    while (mode_ == Mode::http && !queued_.empty()) {
        if (!current_) {
            Event event = std::move(queued_.front());
            queued_.pop_front();
            if (event.type() == Event::Type::requestHead) beginExchange(event.request(), now, out);
            continue;
        }
        // A pipelined request waits until this exchange completes.
        if (current_->requestEnded) return;
        Event event = std::move(queued_.front());
        queued_.pop_front();
        if (event.type() == Event::Type::body) {
            requestBody(std::move(event.bytes()), now, out);
        } else if (event.type() == Event::Type::end) {
            current_->requestEnded = true;
            finishRequest(now, out);
        }
    }
}

void ProxyConnectionMachine::requestBody(std::string bytes, Date now, Actions& out)
{
    Exchange& exchange = *current_;
    exchange.flow.requestBodySize += static_cast<int64_t>(bytes.size());
    record(exchange.flow.requestBody, bytes, options_.maxRecordedBody, exchange.flow.bodiesTruncated);
    if (!exchange.holdRequest) {
        forwardUpstream(exchange.requestChunked ? HTTPBodyEncoder::chunk(bytes) : std::move(bytes), out);
        return;
    }
    // A Map Local answer never looks at the request body: nothing to hold.
    if (exchange.mapLocal) return;
    if (static_cast<int64_t>(exchange.heldBody.size() + bytes.size()) > options_.maxHeldBody) {
        const std::string text =
            fmt::format("The request body is too large to hold at a breakpoint (over {}).", heldBodyLimitText());
        failWithReply(text, 413, text, now, out);
        return;
    }
    exchange.heldBody += bytes;
}

void ProxyConnectionMachine::finishRequest(Date now, Actions& out)
{
    if (!current_) return;
    Exchange& exchange = *current_;
    if (exchange.mapLocal) {
        out.push_back(LoadLocalFile{exchange.flow.id, exchange.mapLocal->filePath});
        return;
    }
    if (exchange.local) return;
    if (exchange.holdRequest) {
        exchange.flow.state = FlowState::pausedRequest();
        out.push_back(Flow{exchange.flow});
        out.push_back(Paused{exchange.flow.id, BreakpointPhase::request});
        return;
    }
    if (exchange.requestChunked) forwardUpstream(std::string(HTTPBodyEncoder::lastChunk), out);
    if (upstream_ && upstream_->connected) {
        exchange.flow.timings.requestSent = now;
        exchange.flow.state = FlowState::waiting();
    }
}

void ProxyConnectionMachine::forwardUpstream(std::string bytes, Actions& out)
{
    if (bytes.empty()) return;
    if (upstream_ && upstream_->connected) out.push_back(SendUpstream{std::move(bytes)});
    else outbox_.push_back(std::move(bytes));
}

void ProxyConnectionMachine::upstreamConnected(Date now, Actions& out)
{
    if (!upstream_) return;
    upstream_->connected = true;
    if (current_ && !current_->flow.timings.upstreamConnected) current_->flow.timings.upstreamConnected = now;
    for (auto& chunk : outbox_) out.push_back(SendUpstream{std::move(chunk)});
    outbox_.clear();
    if (current_ && current_->requestEnded && !current_->holdRequest && !current_->flow.timings.requestSent) {
        current_->flow.timings.requestSent = now;
        current_->flow.state = FlowState::waiting();
    }
}

void ProxyConnectionMachine::clientClosed(Date now, Actions& out)
{
    if (mode_ == Mode::http) endFailed("Client closed the connection", now, out);
    if (upstream_) {
        out.push_back(CloseUpstream{});
        upstream_.reset();
    }
    mode_ = Mode::done;
    queued_.clear();
}

// MARK: - Routing

bool ProxyConnectionMachine::aimsAtProxy(const ProxyTarget& target) const
{
    // Every spelling of this machine counts: "localhost.", all of 127/8,
    // IPv4-mapped and all-zero addresses.
    return context_.kind == Context::Kind::proxy && target.port == context_.listenPort &&
           ProxyAccessPolicy::isLocalTarget(target.host);
}

void ProxyConnectionMachine::beginExchange(const HTTPRequestHead& head, Date now, Actions& out)
{
    const int64_t id = nextID_();
    const bool decrypted = context_.kind == Context::Kind::decrypted;
    const auto target = decrypted ? ProxyTarget::fromRequest(head, "https", context_.host, context_.port)
                                  : ProxyTarget::fromRequest(head, "http", std::nullopt, 0);
    Exchange exchange;
    if (!target) {
        exchange.flow = ProxyFlow(id, ProxyTarget("http", "?", 80, head.target), head, FlowState::sending(), now);
        refuse(std::move(exchange), 400, "Zentrol couldn’t tell where this request is going.", now, out);
        return;
    }
    exchange.flow = ProxyFlow(id, *target, head, FlowState::sending(), now);
    if (decrypted) exchange.flow.tags.insert(FlowTag::decrypted);
    exchange.flow.clientPort = clientPort_;
    if (head.isConnect()) {
        beginConnect(std::move(exchange), now, out);
        return;
    }

    if (aimsAtProxy(*target) || carriesHopMarker(head)) {
        exchange.holdRequest = true;
        current_ = std::move(exchange);
        respondLocally(508, ownPortText, now, out);
        return;
    }
    if (rules_.isBlocked(*target)) {
        exchange.flow.tags.insert(FlowTag::blocked);
        exchange.holdRequest = true;
        current_ = std::move(exchange);
        respondLocally(403, blockedText(), now, out);
        return;
    }
    if (const auto* rule = rules_.mapRemoteRule(*target)) {
        exchange.flow.originalURL = target->url();
        exchange.flow.target = rule->apply(*target);
        exchange.flow.tags.insert(FlowTag::mapRemote);
    }
    const ProxyTarget& routed = exchange.flow.target;
    exchange.requestChunked = HTTPBodyFraming::endsChunked(head.headers);
    const auto connection = head.headers.tokens("Connection");
    exchange.closeAfter =
        contains(connection, "close") || (head.version == "HTTP/1.0" && !contains(connection, "keep-alive"));
    if (const auto* rule = rules_.mapLocalRule(routed, options_.clientIsLocal)) {
        exchange.flow.tags.insert(FlowTag::mapLocal);
        exchange.holdRequest = true;
        exchange.mapLocal = *rule;
        current_ = std::move(exchange);
        return;
    }
    if (const auto* rule = rules_.breakpointRule(routed, head.method)) {
        exchange.flow.tags.insert(FlowTag::breakpoint);
        exchange.holdRequest = rule->onRequest;
        exchange.holdResponse = rule->onResponse;
        if (rule->onRequest) {
            current_ = std::move(exchange);
            return;
        }
    }
    current_ = std::move(exchange);
    ProxyFlow emitted = current_->flow;
    useUpstream(current_->flow.target, out, now);
    forwardUpstream(forwardedRequestHead(head, current_->flow.target).serialized(), out);
    out.push_back(Flow{std::move(emitted)});
}

void ProxyConnectionMachine::beginConnect(Exchange exchange, Date now, Actions& out)
{
    const std::string host = exchange.flow.target.host;
    const int64_t port = exchange.flow.target.port;
    if (context_.kind == Context::Kind::decrypted) {
        refuse(std::move(exchange), 405, "CONNECT inside a tunnel isn’t supported.", now, out);
        return;
    }
    if (aimsAtProxy(exchange.flow.target)) {
        refuse(std::move(exchange), 508, ownPortText, now, out);
        return;
    }
    if (rules_.isHostBlocked(host, port)) {
        exchange.flow.tags.insert(FlowTag::blocked);
        refuse(std::move(exchange), 403, blockedText(), now, out);
        return;
    }
    const bool decrypt = options_.canDecrypt && rules_.shouldDecrypt(host, port);
    exchange.flow.response = HTTPResponseHead("HTTP/1.1", 200, "Connection Established");
    exchange.flow.timings.end = now;
    exchange.flow.state = decrypt ? FlowState::completed() : FlowState::tunnelled();
    exchange.flow.tags.insert(decrypt ? FlowTag::decrypted : FlowTag::tunnel);
    // The engine takes the client connection over; an upstream kept from an
    // earlier request on it has no further use.
    if (upstream_) {
        out.push_back(CloseUpstream{});
        upstream_.reset();
    }
    out.push_back(Flow{std::move(exchange.flow)});
    out.push_back(SendClient{std::string(connectionEstablished)});
    std::string pending = requestParser_.takeBuffer();
    if (decrypt) out.push_back(StartInterception{host, port, std::move(pending)});
    else out.push_back(StartTunnel{host, port, std::move(pending)});
    queued_.clear();
    current_.reset();
    mode_ = Mode::done;
}

void ProxyConnectionMachine::refuse(Exchange exchange, int64_t status, std::string_view text, Date now, Actions& out)
{
    exchange.requestEnded = true;
    current_ = std::move(exchange);
    auto [head, body] = HTTPResponseHead::localReply(status, text);
    sendLocalResponse(std::move(head), std::move(body), true, true, now, out);
    shutDown(out);
}

void ProxyConnectionMachine::useUpstream(const ProxyTarget& target, Actions& out, Date now)
{
    const bool tls = target.scheme == "https";
    const std::string method = current_ ? current_->flow.request.method : "GET";
    if (upstream_ && upstream_->host == target.host && upstream_->port == target.port && upstream_->tls == tls) {
        if (upstream_->connected && current_) {
            current_->flow.timings.upstreamConnected = now;
            current_->flow.timings.reusedConnection = true;
        }
        responseParser_.noteRequest(method);
        return;
    }
    if (upstream_) out.push_back(CloseUpstream{});
    upstream_ = Upstream{target.host, target.port, tls, false, false};
    outbox_.clear();
    responseParser_ = HTTPMessageParser(HTTPMessageParser::Kind::response);
    responseParser_.noteRequest(method);
    out.push_back(ConnectUpstream{target.host, target.port, tls});
}

void ProxyConnectionMachine::respondLocally(int64_t status, std::string_view text, Date now, Actions& out)
{
    if (current_) {
        current_->local = true;
        current_->holdRequest = true;
    }
    // The rest of the request's body is read and dropped.
    while (current_ && !current_->requestEnded && !queued_.empty()) {
        if (queued_.front().type() == Event::Type::end) current_->requestEnded = true;
        queued_.pop_front();
    }
    auto [head, body] = HTTPResponseHead::localReply(status, text);
    if (current_ && current_->requestEnded) head.headers.set("Connection", "keep-alive");
    sendLocalResponse(std::move(head), std::move(body), false, true, now, out);
}

void ProxyConnectionMachine::localFile(const LocalFile& file, Date now, Actions& out)
{
    if (!current_ || current_->flow.id != file.flowID || !current_->mapLocal) return;
    const MapLocalRule rule = *current_->mapLocal;
    current_->mapLocal.reset();
    if (file.bytes) {
        sendLocalResponse(rule.makeResponse(*file.bytes), *file.bytes, false, false, now, out);
        return;
    }
    auto [head, body] = HTTPResponseHead::localReply(
        500, "Map Local couldn’t read the file: " + file.error.value_or("unknown error"));
    // The connection stays open unless the client asked to close it.
    if (!current_->closeAfter) head.headers.set("Connection", "keep-alive");
    sendLocalResponse(std::move(head), std::move(body), false, true, now, out);
}

// MARK: - Responses

void ProxyConnectionMachine::receiveResponse(std::string_view bytes, Date now, Actions& out)
{
    // Bytes that no request asked for end that upstream connection only; a
    // held request has not gone out on it yet.
    if (!current_ || current_->holdRequest) {
        if (upstream_) out.push_back(CloseUpstream{});
        upstream_.reset();
        return;
    }
    auto parsed = responseParser_.parse(bytes);
    if (!parsed) {
        failCurrent(fmt::format("The server sent a response Zentrol couldn’t read ({}).", rawValue(parsed.error())),
                    now, out);
        return;
    }
    auto& events = *parsed;
    for (size_t i = 0; i < events.size(); ++i) {
        if (mode_ != Mode::http) return;
        if (!current_) {
            if (upstream_) out.push_back(CloseUpstream{});
            upstream_.reset();
            return;
        }
        Event& event = events[i];
        switch (event.type()) {
        case Event::Type::responseHead: {
            const HTTPResponseHead& head = event.response();
            if (head.status >= 100 && head.status <= 199 && head.status != 101) {
                if (!current_->holdResponse) out.push_back(SendClient{head.serialized()});
                break;
            }
            finalResponseHead(head, now, out);
            if (head.status == 101) {
                std::vector<Event> rest(std::make_move_iterator(events.begin() + static_cast<ptrdiff_t>(i) + 1),
                                        std::make_move_iterator(events.end()));
                upgrade(head, rest, now, out);
                return;
            }
            break;
        }
        case Event::Type::body: responseBody(event.bytes(), now, out); break;
        case Event::Type::end: responseEnd(now, out); break;
        case Event::Type::requestHead: break;
        }
    }
}

void ProxyConnectionMachine::finalResponseHead(const HTTPResponseHead& head, Date now, Actions& out)
{
    Exchange& exchange = *current_;
    exchange.flow.response = head;
    if (!exchange.flow.timings.firstResponseByte) exchange.flow.timings.firstResponseByte = now;
    exchange.flow.state = FlowState::receiving();
    exchange.responseStarted = true;
    exchange.responseHead = head;
    const auto framing = head.bodyFraming(exchange.flow.request.method);
    exchange.responseChunked = framing && framing->kind == HTTPBodyFraming::Kind::chunked;
    if (contains(head.headers.tokens("Connection"), "close") || responseParser_.readsUntilClose())
        exchange.closeAfter = true;
    if (head.status == 101) return;
    if (!exchange.holdResponse) {
        HTTPResponseHead client = forwardedResponseHead(head, false);
        if (exchange.closeAfter) client.headers.set("Connection", "close");
        out.push_back(SendClient{client.serialized()});
    }
    out.push_back(Flow{exchange.flow});
}

void ProxyConnectionMachine::responseBody(const std::string& bytes, Date now, Actions& out)
{
    Exchange& exchange = *current_;
    exchange.flow.responseBodySize += static_cast<int64_t>(bytes.size());
    record(exchange.flow.responseBody, bytes, options_.maxRecordedBody, exchange.flow.bodiesTruncated);
    if (!exchange.holdResponse) {
        out.push_back(SendClient{exchange.responseChunked ? HTTPBodyEncoder::chunk(bytes) : bytes});
        return;
    }
    if (static_cast<int64_t>(exchange.heldBody.size() + bytes.size()) > options_.maxHeldBody) {
        const std::string text =
            fmt::format("The response body is too large to hold at a breakpoint (over {}).", heldBodyLimitText());
        failWithReply(text, 502, text, now, out);
        return;
    }
    exchange.heldBody += bytes;
}

void ProxyConnectionMachine::responseEnd(Date now, Actions& out)
{
    if (current_->holdResponse) {
        pauseResponse(out);
        return;
    }
    if (current_->responseChunked) out.push_back(SendClient{std::string(HTTPBodyEncoder::lastChunk)});
    completeExchange(now, out);
}

void ProxyConnectionMachine::pauseResponse(Actions& out)
{
    current_->flow.state = FlowState::pausedResponse();
    out.push_back(Flow{current_->flow});
    out.push_back(Paused{current_->flow.id, BreakpointPhase::response});
}

void ProxyConnectionMachine::upgrade(const HTTPResponseHead& head, std::vector<Event>& rest, Date now, Actions& out)
{
    // An upgrade is never held at a breakpoint.
    current_->flow.state = FlowState::completed();
    current_->flow.timings.end = now;
    out.push_back(SendClient{forwardedResponseHead(head, true).serialized()});
    out.push_back(Flow{std::move(current_->flow)});
    current_.reset();
    mode_ = Mode::raw;
    out.push_back(RelayRaw{});
    for (auto& event : rest)
        if (event.type() == Event::Type::body) out.push_back(SendClient{std::move(event.bytes())});
    std::string early = requestParser_.takeBuffer();
    if (!early.empty()) out.push_back(SendUpstream{std::move(early)});
}

// MARK: - Upstream failures and breakpoints

void ProxyConnectionMachine::upstreamEnded(const std::optional<std::string>& text, Date now, Actions& out)
{
    if (!upstream_) return;
    const bool wasConnected = upstream_->connected;
    // Only a clean end of the stream completes a body read until close; a
    // failure cuts it short.
    if (!text && responseParser_.readsUntilClose() && current_) {
        responseParser_.finish();
        current_->closeAfter = true;
        if (current_->holdResponse) pauseResponse(out);
        else completeExchange(now, out);
        upstream_.reset();
        return;
    }
    upstream_.reset();
    // A raw relay whose server went away has nothing left to relay.
    if (mode_ == Mode::raw) {
        shutDown(out);
        return;
    }
    if (!current_) return;
    if (current_->mapLocal || current_->local || current_->flow.state.isPaused()) return;
    if (current_->responseStarted) {
        failCurrent(text.value_or("The server closed the connection mid-response."), now, out);
        return;
    }
    const std::string reason = text ? *text
                               : wasConnected ? "The server closed the connection without answering."
                                              : "Couldn’t connect to the server.";
    failWithReply(reason, 502, "Zentrol couldn’t reach " + current_->flow.target.authority() + ": " + reason, now,
                  out);
}

void ProxyConnectionMachine::resume(int64_t flowID, const BreakpointResolution& resolution, Date now, Actions& out)
{
    if (!current_ || current_->flow.id != flowID) return;
    const FlowState::Kind state = current_->flow.state.kind;
    std::visit(Overloaded{
                   [&](const ContinueResponse& r) {
                       if (state == FlowState::Kind::pausedResponse) continueResponse(r, now, out);
                   },
                   [&](const ContinueRequest& r) {
                       if (state == FlowState::Kind::pausedRequest) continueRequest(r, now, out);
                   },
                   [&](const Abort&) {
                       if (!current_->flow.state.isPaused()) return;
                       current_->flow.tags.insert(FlowTag::breakpoint);
                       failWithReply("Aborted at breakpoint", 503, "Aborted at a Zentrol breakpoint.", now, out);
                   },
               },
               resolution);
}

void ProxyConnectionMachine::continueResponse(const ContinueResponse& r, Date now, Actions& out)
{
    Exchange& exchange = *current_;
    HTTPResponseHead client = forwardedResponseHead(r.head, false);
    if (!exchange.flow.response || *exchange.flow.response != r.head || r.body != exchange.heldBody)
        exchange.flow.tags.insert(FlowTag::edited);
    client.headers.remove("Transfer-Encoding");
    client.headers.set("Content-Length", std::to_string(r.body.size()));
    if (exchange.closeAfter) client.headers.set("Connection", "close");
    exchange.flow.response = r.head;
    exchange.flow.responseBody = firstBytes(r.body, options_.maxRecordedBody);
    exchange.flow.responseBodySize = static_cast<int64_t>(r.body.size());
    exchange.heldBody.clear();
    exchange.holdResponse = false;
    out.push_back(SendClient{client.serialized() + r.body});
    completeExchange(now, out);
}

void ProxyConnectionMachine::continueRequest(const ContinueRequest& r, Date now, Actions& out)
{
    Exchange& exchange = *current_;
    if (r.head != exchange.flow.request || r.body != exchange.heldBody) exchange.flow.tags.insert(FlowTag::edited);
    // The body goes out whole with its length; the client's chunking is not
    // used again.
    HTTPRequestHead head = r.head;
    head.headers.remove("Transfer-Encoding");
    if (!r.body.empty() || head.headers.contains("Content-Length"))
        head.headers.set("Content-Length", std::to_string(r.body.size()));
    exchange.flow.request = head;
    exchange.flow.requestBody = firstBytes(r.body, options_.maxRecordedBody);
    exchange.flow.requestBodySize = static_cast<int64_t>(r.body.size());
    const ProxyTarget& old = exchange.flow.target;
    if (auto target = ProxyTarget::fromRequest(head, old.scheme, old.host, old.port))
        exchange.flow.target = std::move(*target);
    exchange.flow.state = FlowState::sending();
    exchange.holdRequest = false;
    exchange.requestChunked = false;
    exchange.heldBody.clear();
    useUpstream(exchange.flow.target, out, now);
    forwardUpstream(forwardedRequestHead(head, exchange.flow.target).serialized() + r.body, out);
    if (upstream_->connected) {
        exchange.flow.timings.requestSent = now;
        exchange.flow.state = FlowState::waiting();
    }
    out.push_back(Flow{exchange.flow});
}

void ProxyConnectionMachine::failWithReply(std::string reason, int64_t status, std::string_view replyText, Date now,
                                           Actions& out)
{
    current_->flow.state = FlowState::failed(std::move(reason));
    auto [head, body] = HTTPResponseHead::localReply(status, replyText);
    sendLocalResponse(std::move(head), std::move(body), true, true, now, out);
}

// MARK: - Common steps

void ProxyConnectionMachine::sendLocalResponse(HTTPResponseHead head, std::string body, bool forceClose,
                                               bool tagLocal, Date now, Actions& out)
{
    std::string bytes = head.serialized();
    if (!current_) {
        out.push_back(SendClient{std::move(bytes) + body});
        return;
    }
    Exchange& exchange = *current_;
    // The answer to HEAD has no body, whatever its Content-Length says: the
    // client would read one as the next response.
    if (isMethod(exchange.flow.request.method, "HEAD")) body.clear();
    bytes += body;
    if (tagLocal) exchange.flow.tags.insert(FlowTag::local);
    exchange.flow.response = std::move(head);
    exchange.flow.responseBody = firstBytes(body, options_.maxRecordedBody);
    exchange.flow.responseBodySize = static_cast<int64_t>(body.size());
    exchange.flow.timings.firstResponseByte = now;
    exchange.closeAfter = forceClose || exchange.closeAfter || !exchange.requestEnded;
    exchange.local = true;
    out.push_back(SendClient{std::move(bytes)});
    completeExchange(now, out);
}

void ProxyConnectionMachine::completeExchange(Date now, Actions& out)
{
    if (!current_) return;
    if (current_->flow.state.kind != FlowState::Kind::failed) current_->flow.state = FlowState::completed();
    current_->flow.timings.end = now;
    out.push_back(Flow{std::move(current_->flow)});
    const bool closeAfter = current_->closeAfter;
    current_.reset();
    if (closeAfter) shutDown(out);
    else drainQueue(now, out);
}

void ProxyConnectionMachine::failCurrent(std::string text, Date now, Actions& out)
{
    endFailed(std::move(text), now, out);
    shutDown(out);
}

void ProxyConnectionMachine::endFailed(std::string text, Date now, Actions& out)
{
    if (!current_) return;
    current_->flow.state = FlowState::failed(std::move(text));
    current_->flow.timings.end = now;
    out.push_back(Flow{std::move(current_->flow)});
    current_.reset();
}

void ProxyConnectionMachine::shutDown(Actions& out)
{
    if (upstream_) {
        out.push_back(CloseUpstream{});
        upstream_.reset();
    }
    if (mode_ != Mode::done) out.push_back(CloseClient{});
    mode_ = Mode::done;
    queued_.clear();
}

std::string ProxyConnectionMachine::blockedText() const
{
    return fmt::format("Blocked by Zentrol ({}).", title(rules_.accessMode));
}

std::string ProxyConnectionMachine::heldBodyLimitText() const
{
    constexpr int64_t mebibyte = 1024 * 1024;
    if (options_.maxHeldBody % mebibyte == 0) return fmt::format("{} MiB", options_.maxHeldBody / mebibyte);
    return fmt::format("{} bytes", options_.maxHeldBody);
}

// MARK: - Heads

HTTPRequestHead ProxyConnectionMachine::forwardedRequestHead(const HTTPRequestHead& head, const ProxyTarget& target)
{
    HTTPRequestHead out = head;
    const auto connection = head.headers.tokens("Connection");
    const auto upgradeValue = head.headers.firstValue("Upgrade");
    const bool upgrade = contains(connection, "upgrade") && upgradeValue;
    removeHopByHop(out.headers, connection);
    // A chunked body carries no length: a Content-Length beside it would let
    // a server on a reused connection read the body as another request.
    if (HTTPBodyFraming::endsChunked(out.headers)) out.headers.remove("Content-Length");
    out.target = target.path.empty() ? "/" : target.path;
    out.headers.set("Host", target.authority());
    out.headers.add(std::string(hopMarkerField), std::string(hopMarkerValue));
    if (upgrade) {
        out.headers.set("Connection", "Upgrade");
        out.headers.set("Upgrade", *upgradeValue);
    }
    if (out.version == "HTTP/1.0") out.version = "HTTP/1.1";
    return out;
}

HTTPResponseHead ProxyConnectionMachine::forwardedResponseHead(const HTTPResponseHead& head, bool keepUpgrade)
{
    HTTPResponseHead out = head;
    const auto upgradeValue = head.headers.firstValue("Upgrade");
    removeHopByHop(out.headers, head.headers.tokens("Connection"));
    if (HTTPBodyFraming::endsChunked(out.headers)) out.headers.remove("Content-Length");
    if (keepUpgrade && upgradeValue) {
        out.headers.set("Connection", "Upgrade");
        out.headers.set("Upgrade", *upgradeValue);
    }
    return out;
}

}  // namespace zentrol

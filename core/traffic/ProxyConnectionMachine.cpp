#include "core/traffic/ProxyConnectionMachine.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/common/Overloaded.h"
#include "core/common/UnicodeText.h"
#include "core/traffic/HTTPBodyEncoder.h"

namespace zentrol {

using namespace std::string_view_literals;

namespace {

using Event = HTTPMessageParser::Event;
using Request = ProxyExchange::Request;
using Response = ProxyExchange::Response;
using Coding = ProxyExchange::Coding;

constexpr std::string_view connectionEstablished = "HTTP/1.1 200 Connection Established\r\n\r\n";

// Appends what fits under the recording limit; the rest is only counted.
// Whether all of the piece fitted.
bool record(SharedBytes& recorded, std::string_view piece, int64_t limit, bool& truncated)
{
    const int64_t room = std::max<int64_t>(limit - static_cast<int64_t>(recorded.size()), 0);
    const bool whole = static_cast<int64_t>(piece.size()) <= room;
    if (!whole) {
        piece = piece.substr(0, static_cast<size_t>(room));
        truncated = true;
    }
    recorded.append(piece);
    return whole;
}

SharedBytes firstBytes(std::string_view body, int64_t limit)
{
    return SharedBytes(body.substr(0, static_cast<size_t>(std::max<int64_t>(limit, 0))));
}

// The field names a head's Connection fields list, read once per head
// rather than once per field, in the pass that finds the fields. The few
// ASCII names a head has are kept as written; any other list is asked of
// the head each time.
class ConnectionNames {
public:
    explicit ConnectionNames(const HTTPHeaders& headers) : headers_(headers) {}
    // The pieces of the next Connection field, as HTTPHeaders::forEachPiece
    // reads them.
    void read(std::string_view value)
    {
        if (askEachTime_) return;
        HTTPHeaders::forEachPieceOf(value, [&](std::string_view piece) {
            if (count_ == names_.size() || !UnicodeText::isAscii(piece)) {
                askEachTime_ = true;
                return false;
            }
            names_[count_++] = piece;
            return true;
        });
    }
    [[gnu::always_inline]] bool contains(std::string_view fieldName) const
    {
        return askEachTime_ ? headers_.tokensName("Connection", fieldName) : listed(fieldName);
    }
    // HTTPHeaders::hasToken("Connection", lowerToken) of the head.
    bool hasToken(std::string_view lowerToken) const
    {
        return askEachTime_ ? headers_.hasToken("Connection", lowerToken) : listed(lowerToken);
    }

private:
    [[gnu::always_inline]] bool listed(std::string_view name) const
    {
        for (size_t i = 0; i < count_; ++i)
            if (HTTPHeaders::namesEqual(names_[i], name)) return true;
        return false;
    }
    const HTTPHeaders& headers_;
    std::array<std::string_view, 4> names_;
    size_t count_ = 0;
    bool askEachTime_ = false;
};

// HTTPHeaders::namesEqual(name, lower) for a `lower` of lower-case letters
// and dashes of the same length.
constexpr bool sameNameAs(std::string_view name, std::string_view lower)
{
    for (size_t i = 0; i < lower.size(); ++i) {
        const char x = name[i], y = lower[i];
        if (x != y && (y < 'a' || y > 'z' || static_cast<char>(x | 0x20) != y)) return false;
    }
    return true;
}

// Whether the name is one of the hop-by-hop ones: told apart by length,
// then one comparison (two for the lengths two names share).
[[gnu::always_inline]] constexpr bool isHopByHopName(std::string_view name)
{
    switch (name.size()) {
    case 2: return sameNameAs(name, "te");
    case 7: return sameNameAs(name, "trailer") || sameNameAs(name, "upgrade");
    case 10: return sameNameAs(name, "connection") || sameNameAs(name, "keep-alive");
    case 16: return sameNameAs(name, "proxy-connection");
    case 18: return sameNameAs(name, "proxy-authenticate");
    case 19: return sameNameAs(name, "proxy-authorization");
    default: return false;
    }
}

static_assert(std::ranges::all_of(ProxyConnectionMachine::hopByHopHeaders,
                                  [](std::string_view hop) { return isHopByHopName(hop); }));

// What a head's fields hold that forwarding it asks about, found in one
// pass: the lookups it saves would each walk every field.
struct HeadScan {
    bool transferEncoding = false;         // a Transfer-Encoding field
    const std::string* upgrade = nullptr;  // the first Upgrade field's value
    size_t bytes = 0;                      // what the fields take on the wire
    // What the Connection fields list, for a head with any.
    std::optional<ConnectionNames> connection;

    explicit HeadScan(const HTTPHeaders& headers)
    {
        for (const auto& field : headers) {
            bytes += field.name.size() + field.value.size() + 4;
            switch (field.name.size()) {
            case 7:
                if (!upgrade && HTTPHeaders::namesEqual(field.name, "Upgrade")) upgrade = &field.value;
                break;
            case 10:
                if (HTTPHeaders::namesEqual(field.name, "Connection")) {
                    if (!connection) connection.emplace(headers);
                    connection->read(field.value);
                }
                break;
            case 17:
                transferEncoding = transferEncoding || HTTPHeaders::namesEqual(field.name, "Transfer-Encoding");
                break;
            default: break;
            }
        }
    }
    bool chunked(const HTTPHeaders& headers) const
    {
        return transferEncoding && HTTPBodyFraming::endsChunked(headers);
    }
    bool connectionHas(std::string_view lowerToken) const { return connection && connection->hasToken(lowerToken); }
};

// What becomes of a field on the way: the hop-by-hop fields and those the
// message's Connection field names never travel on. Framing fields stay
// whatever Connection says: without them the other side would read the
// body as the next message.
enum class Passage { drop, contentLength, host, keep };

// Inline, like the other helpers run for every field: a call costs more
// than what they do.
template <bool request>
[[gnu::always_inline]] inline Passage passage(std::string_view name, const HeadScan& scan)
{
    switch (name.size()) {
    case 14:
        if (HTTPHeaders::namesEqual(name, "Content-Length")) return Passage::contentLength;
        break;
    case 17:
        if (HTTPHeaders::namesEqual(name, "Transfer-Encoding")) return Passage::keep;
        break;
    default:
        if (isHopByHopName(name)) return Passage::drop;
        break;
    }
    if (scan.connection && scan.connection->contains(name)) return Passage::drop;
    if (request && name.size() == 4 && HTTPHeaders::namesEqual(name, "Host")) return Passage::host;
    return Passage::keep;
}

// The one value a Content-Length field goes on with: a list of equal
// values ("5, 5", which the parser has checked) travels as one, so that no
// server reads the list its own way. Empty for a field without one.
std::string_view singleLength(std::string_view value)
{
    if (!value.empty() && std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; })) return value;
    while (!value.empty()) {
        const size_t comma = value.find(',');
        const std::string_view piece = HTTPHeaders::trimmedPiece(value.substr(0, comma));
        if (!piece.empty()) return piece;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return {};
}

// An HTTP/1.0 client reads no interim answer (RFC 9110 §15.2): it asks for
// no upgrade and expects no 100, whatever its head says.
bool readsInterimAnswers(const HTTPRequestHead& head) { return head.version != "HTTP/1.0"; }

// Calls `emit(name, value)` for each field of the head sent upstream for a
// client's request, in order.
template <class Emit>
void forEachForwardedRequestField(const HTTPRequestHead& head, const HeadScan& scan, const ProxyTarget& target,
                                  Emit&& emit)
{
    const std::string* upgradeValue = scan.upgrade;
    const bool interim = readsInterimAnswers(head);
    const bool upgrade = interim && upgradeValue && scan.connectionHas("upgrade");
    // A chunked body carries no length: a Content-Length beside it would let
    // a server on a reused connection read the body as another request.
    const bool chunked = scan.chunked(head.headers);
    const std::string authority = target.authority();
    // The first Host field takes the target's authority and keeps its
    // place; later ones go.
    bool hostSent = false;
    bool lengthSent = false;
    for (const auto& field : head.headers) {
        switch (passage<true>(field.name, scan)) {
        case Passage::drop: break;
        case Passage::contentLength: {
            const std::string_view length = singleLength(field.value);
            if (!chunked && !lengthSent && !length.empty()) emit(field.name, length);
            lengthSent = lengthSent || !length.empty();
            break;
        }
        case Passage::host:
            if (!hostSent) emit(field.name, authority);
            hostSent = true;
            break;
        case Passage::keep:
            if (interim || !HTTPHeaders::namesEqual(field.name, "Expect")) emit(field.name, field.value);
            break;
        }
    }
    if (!hostSent) emit("Host", authority);
    if (upgrade) {
        emit("Connection", "Upgrade");
        emit("Upgrade", *upgradeValue);
    }
}

// Whether a 101 answer can stand: a server switches only to protocols the
// client offered in its own Upgrade field, and names them (RFC 9110 §7.8).
bool switchWasAsked(const HTTPRequestHead& request, const HTTPResponseHead& response)
{
    const HeadScan asked(request.headers);
    if (!readsInterimAnswers(request) || !asked.upgrade || !asked.connectionHas("upgrade")) return false;
    // Protocol names compare without regard to case; a version, where the
    // answer names one, must be the one offered.
    const auto offered = [&](std::string_view protocol) {
        const std::string_view name = protocol.substr(0, protocol.find('/'));
        bool found = false;
        HTTPHeaders::forEachPieceOf(*asked.upgrade, [&](std::string_view offer) {
            found = HTTPHeaders::namesEqual(offer.substr(0, offer.find('/')), name) &&
                    (name.size() == protocol.size() || offer.substr(name.size()) == protocol.substr(name.size()));
            return !found;
        });
        return found;
    };
    bool named = false, allOffered = true;
    response.headers.forEachPiece("Upgrade", [&](std::string_view protocol) {
        named = true;
        allOffered = offered(protocol);
        return allOffered;
    });
    return named && allOffered;
}

constexpr std::string_view unaskedSwitch = "The server switched to a protocol the client didn’t ask for.";

// Makes the client's head hold its fields as they go upstream, so that the
// record says what was forwarded and no view or export shows a field the
// server never got. The forwarder writes from the head it leaves: the rule
// keeps a head it already holds to as it is.
void keepForwardedFields(HTTPRequestHead& head, const ProxyTarget& target)
{
    const HeadScan scan(head.headers);
    const auto& fields = head.headers.fields;
    size_t same = 0;
    bool differs = false;
    forEachForwardedRequestField(head, scan, target, [&](std::string_view name, std::string_view value) {
        if (differs || same == fields.size() || fields[same].name != name || fields[same].value != value)
            differs = true;
        else ++same;
    });
    if (!differs && same == fields.size()) return;
    std::vector<HTTPHeaders::Field> forwarded;
    forwarded.reserve(fields.size() + 2);
    forEachForwardedRequestField(head, scan, target, [&](std::string_view name, std::string_view value) {
        forwarded.push_back({std::string(name), std::string(value)});
    });
    head.headers.fields = std::move(forwarded);
}

std::string_view forwardedRequestTarget(const ProxyTarget& target)
{
    return target.path.empty() ? std::string_view("/") : std::string_view(target.path);
}

std::string_view forwardedRequestVersion(const HTTPRequestHead& head)
{
    return head.version == "HTTP/1.0" ? std::string_view("HTTP/1.1") : std::string_view(head.version);
}

// The same for the head sent to the client for an upstream's response.
template <class Emit>
void forEachForwardedResponseField(const HTTPResponseHead& head, const HeadScan& scan, ForwardedResponseOptions options,
                                   Emit&& emit)
{
    const std::string* upgradeValue = scan.upgrade;
    const bool chunked = scan.chunked(head.headers);
    bool lengthSent = false;
    for (const auto& field : head.headers) {
        switch (passage<false>(field.name, scan)) {
        case Passage::drop:
        case Passage::host: break;
        case Passage::contentLength: {
            const std::string_view length = singleLength(field.value);
            if (!chunked && !lengthSent && !length.empty()) emit(field.name, length);
            lengthSent = lengthSent || !length.empty();
            break;
        }
        case Passage::keep: emit(field.name, field.value); break;
        }
    }
    if (options.keepUpgrade && upgradeValue) {
        emit("Connection", "Upgrade");
        emit("Upgrade", *upgradeValue);
    }
}

// Writes a head into room made for it once, growing it only when the
// estimate falls short: a head is many short pieces, and appending each
// to a string costs more than copying it.
class HeadWriter {
public:
    explicit HeadWriter(size_t estimate) : out_(estimate, '\0') {}
    void put(std::string_view text)
    {
        if (text.empty()) return;
        if (out_.size() - at_ < text.size()) grow(text.size());
        std::memcpy(out_.data() + at_, text.data(), text.size());
        at_ += text.size();
    }
    void put(char c)
    {
        if (at_ == out_.size()) grow(1);
        out_[at_++] = c;
    }
    // Two bytes: a separator or a line's end.
    void put(char first, char second)
    {
        if (out_.size() - at_ < 2) grow(2);
        out_[at_++] = first;
        out_[at_++] = second;
    }
    // One check for room per line, then its pieces copied in.
    [[gnu::always_inline]] void field(std::string_view name, std::string_view value)
    {
        const size_t size = name.size() + value.size() + 4;
        if (out_.size() - at_ < size) grow(size);
        char* to = out_.data() + at_;
        to = copy(to, name);
        *to++ = ':';
        *to++ = ' ';
        to = copy(to, value);
        *to++ = '\r';
        *to = '\n';
        at_ += size;
    }
    std::string take()
    {
        out_.resize(at_);
        return std::move(out_);
    }

private:
    static char* copy(char* to, std::string_view text)
    {
        if (!text.empty()) std::memcpy(to, text.data(), text.size());
        return to + text.size();
    }
    // Kept out of the writes, so that they stay small enough to inline.
    void grow(size_t needed);

    std::string out_;
    size_t at_ = 0;
};

void HeadWriter::grow(size_t needed) { out_.resize(std::max(2 * out_.size(), at_ + needed)); }

// What ProxyConnectionMachine::forwardedResponseBytes() writes, for a head
// already scanned.
std::string writeForwardedResponse(const HTTPResponseHead& head, const HeadScan& scan, bool close)
{
    std::array<char, 24> status{};
    const auto written = std::to_chars(status.data(), status.data() + status.size(), head.status);
    const std::string_view statusText(status.data(), static_cast<size_t>(written.ptr - status.data()));
    HeadWriter out(head.version.size() + statusText.size() + head.reason.size() + scan.bytes + 32);
    out.put(head.version);
    out.put(' ');
    out.put(statusText);
    out.put(' ');
    out.put(head.reason);
    out.put('\r', '\n');
    forEachForwardedResponseField(head, scan, {},
                                  [&](std::string_view name, std::string_view value) { out.field(name, value); });
    // Connection never passes, so this is its only one.
    if (close) out.field("Connection", "close");
    out.put('\r', '\n');
    return out.take();
}

// A flow report made in its place among the actions: a flow record is
// large, and each move of it costs.
template <class Record>
void reportFlow(ProxyConnectionMachine::Actions& out, Record&& flow)
{
    out.emplace_back(std::in_place_type<proxy::Flow>, std::forward<Record>(flow));
}

std::pair<HTTPResponseHead, std::string> localReply(const ProxyReply& reply)
{
    return HTTPResponseHead::localReply(reply.status, reply.text);
}

// Sets a flag for the life of a scope.
class Raised {
public:
    explicit Raised(bool& flag) : flag_(flag) { flag_ = true; }
    ~Raised() { flag_ = false; }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;

private:
    bool& flag_;
};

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

int64_t ProxyConnectionMachine::recordingBytes() const
{
    if (!current_) return 0;
    return static_cast<int64_t>(current_->flow.requestBody.size() + current_->flow.responseBody.size() +
                                current_->heldBody.size());
}

namespace {

constexpr size_t actionsRoom = 6;
constexpr size_t keptActionLists = 4;

std::vector<ProxyConnectionMachine::Actions>& spareActionLists()
{
    thread_local std::vector<ProxyConnectionMachine::Actions> spares;
    return spares;
}

}  // namespace

void ProxyConnectionMachine::recycle(Actions&& performed)
{
    auto& spares = spareActionLists();
    // A list grown far past the usual few actions is let go.
    if (spares.size() >= keptActionLists || performed.capacity() > 4 * actionsRoom) return;
    performed.clear();
    spares.push_back(std::move(performed));
}

std::vector<HTTPMessageParser::Event> ProxyConnectionMachine::takeSpareEvents()
{
    std::vector<Event> events = std::move(spareEvents_);
    events.clear();
    return events;
}

void ProxyConnectionMachine::keepSpareEvents(std::vector<Event>&& events)
{
    events.clear();
    if (events.capacity() <= keptEventCapacity && events.capacity() > spareEvents_.capacity())
        spareEvents_ = std::move(events);
}

ProxyConnectionMachine::Actions ProxyConnectionMachine::freshActions()
{
    Actions out;
    auto& spares = spareActionLists();
    if (!spares.empty()) {
        out = std::move(spares.back());
        spares.pop_back();
    }
    // A request or an answer makes a few actions: grown once, not moved.
    out.reserve(actionsRoom);
    return out;
}

ProxyConnectionMachine::Actions ProxyConnectionMachine::handleClientBytes(std::string_view bytes, Date now)
{
    if (mode_ != Mode::http) return handle(ClientData{std::string(bytes)}, now);
    Actions out = freshActions();
    receiveRequestBytes(bytes, now, out);
    return out;
}

ProxyConnectionMachine::Actions ProxyConnectionMachine::handleUpstreamBytes(std::string_view bytes, Date now)
{
    if (mode_ != Mode::http) return handle(UpstreamData{std::string(bytes)}, now);
    Actions out = freshActions();
    readResponse(bytes, now, out);
    reportHeldHead(out);
    return out;
}

ProxyConnectionMachine::Actions ProxyConnectionMachine::handle(Input input, Date now)
{
    Actions out = freshActions();
    std::visit(Overloaded{
                   [&](ClientData& data) {
                       if (mode_ == Mode::http) receiveRequestBytes(data.bytes, now, out);
                       else if (mode_ == Mode::raw) out.push_back(SendUpstream{std::move(data.bytes)});
                   },
                   [&](UpstreamData& data) {
                       if (mode_ == Mode::http) receiveResponse(std::move(data.bytes), now, out);
                       else if (mode_ == Mode::raw) out.push_back(SendClient{std::move(data.bytes)});
                   },
                   [&](const UpstreamFailed& failure) { upstreamEnded(failure.text, now, out); },
                   [&](const UpstreamClosed&) { upstreamEnded(std::nullopt, now, out); },
                   [&](const Resume& r) { resume(r.flowID, r.resolution, now, out); },
                   [&](const LocalFile& file) { localFile(file, now, out); },
                   [&](const UpstreamConnected&) { upstreamConnected(now, out); },
                   [&](const ClientClosed&) { clientClosed(now, out); },
                   [&](const ClientFinishedSending&) { clientFinishedSending(now, out); },
                   [&](const Resolved& r) { resolved(r, now, out); },
                   [&](const HeadTimedOut&) { headTimedOut(now, out); },
                   [&](const InterceptionFailed& failure) { interceptionFailed(failure, now, out); },
               },
               input);
    return out;
}

// MARK: - Client side

void ProxyConnectionMachine::receiveRequestBytes(std::string_view bytes, Date now, Actions& out)
{
    // Past a request it could not read, the parser has lost its place.
    if (requestError_ || clientFinished_) return;
    parseRequestBytes(bytes);
    drainQueue(now, out);
}

void ProxyConnectionMachine::parseRequestBytes(std::string_view bytes)
{
    std::vector<Event> events = takeSpareEvents();
    requestError_ = requestParser_.parse(bytes, events);
    for (auto& event : events) queued_.push_back(std::move(event));
    keepSpareEvents(std::move(events));
    if (clientFinished_) dropUnfinishedRequest();
}

void ProxyConnectionMachine::dropUnfinishedRequest()
{
    // A request the client left unfinished will never end.
    while (!queued_.empty() && queued_.back().type() != Event::Type::end) queued_.pop_back();
}

void ProxyConnectionMachine::answerUnreadableRequest(Date now, Actions& out)
{
    if (!requestError_ || mode_ != Mode::http) return;
    // The requests before it are answered first, in order.
    if (current_ && current_->requestEnded()) return;
    const std::string text = fmt::format("Zentrol couldn’t read this request ({}).", rawValue(*requestError_));
    if (!current_) {
        auto [head, body] = HTTPResponseHead::localReply(400, text);
        sendLocalResponse(std::move(head), std::move(body), {.closeAfter = true}, now, out);
        shutDown(out);
        return;
    }
    // The request under way is the unreadable one (its body): it gets the
    // reply unless its answer has begun to reach the client.
    if (current_->responseStarted() && current_->response != Response::holding) {
        failCurrent(text, now, out);
        return;
    }
    failWithReply(text, {400, text}, now, out);
}

void ProxyConnectionMachine::headTimedOut(Date now, Actions& out)
{
    if (!awaitsRestOfHead()) return;
    auto [head, body] = HTTPResponseHead::localReply(408, "The request’s head didn’t arrive in time.");
    sendLocalResponse(std::move(head), std::move(body), {.closeAfter = true}, now, out);
    shutDown(out);
}

void ProxyConnectionMachine::drainQueue(Date now, Actions& out)
{
    // Exchanges the proxy answers itself complete inside this loop and come
    // back here; the loop, not a nested call per request, takes the next
    // one, so a long queue of them needs no deeper stack.
    if (draining_) return;
    const Raised draining(draining_);
    while (mode_ == Mode::http) {
        if (queued_.empty()) {
            // The request that offered to switch protocols was answered
            // without a switch: what the client sent behind it is HTTP.
            if (!current_ && !requestError_ && requestParser_.waitsAfterRequest()) {
                requestParser_.readOn();
                parseRequestBytes({});
                continue;
            }
            answerUnreadableRequest(now, out);
            // Every request the client finished is answered.
            if (clientFinished_ && !current_ && mode_ == Mode::http) shutDown(out);
            return;
        }
        if (!current_) {
            // What is not a head belongs to a request that has completed
            // already (its answer came first).
            Event event = std::move(queued_.front());
            queued_.pop_front();
            if (event.type() == Event::Type::requestHead) beginExchange(std::move(event.request()), now, out);
            continue;
        }
        // A pipelined request waits until this exchange completes.
        if (current_->requestEnded()) return;
        Event event = std::move(queued_.front());
        queued_.pop_front();
        if (event.type() == Event::Type::body) requestBody(std::move(event.bytes()), now, out);
        else if (event.type() == Event::Type::end) finishRequest(now, out);
    }
}

void ProxyConnectionMachine::requestBody(std::string bytes, Date now, Actions& out)
{
    Exchange& exchange = *current_;
    exchange.flow.requestBodySize += static_cast<int64_t>(bytes.size());
    record(exchange.flow.requestBody, bytes, options_.maxRecordedBody, exchange.flow.bodiesTruncated);
    switch (exchange.request) {
    case Request::forwarding:
        forwardUpstream(exchange.requestCoding == Coding::chunked ? HTTPBodyEncoder::chunk(bytes) : std::move(bytes),
                        out);
        return;
    case Request::holding:
        if (static_cast<int64_t>(exchange.heldBody.size() + bytes.size()) > options_.maxHeldBody) {
            const std::string text = fmt::format(
                "The request body is too large to hold at a breakpoint (over {}).", heldBodyLimitText());
            failWithReply(text, {413, text}, now, out);
            return;
        }
        exchange.heldBody += bytes;
        return;
    case Request::readingForMapLocal:  // the file's answer never looks at the body
    case Request::discarding:
    case Request::forwarded:
    case Request::pausedAtBreakpoint:
    case Request::loadingMapLocal:
    case Request::received:
    case Request::awaitingAddresses: return;
    }
}

void ProxyConnectionMachine::finishRequest(Date now, Actions& out)
{
    Exchange& exchange = *current_;
    switch (exchange.request) {
    case Request::forwarding:
        exchange.request = Request::forwarded;
        if (exchange.requestCoding == Coding::chunked) forwardUpstream(std::string(HTTPBodyEncoder::lastChunk), out);
        if (upstream_ && upstream_->connected()) {
            exchange.flow.timings.requestSent = now;
            exchange.flow.state = FlowState::waiting();
        }
        return;
    case Request::holding:
        exchange.request = Request::pausedAtBreakpoint;
        exchange.flow.state = FlowState::pausedRequest();
        reportFlow(out, exchange.flow);
        out.push_back(Paused{exchange.flow.id, BreakpointPhase::request});
        return;
    case Request::readingForMapLocal:
        exchange.request = Request::loadingMapLocal;
        out.push_back(LoadLocalFile{exchange.flow.id, exchange.mapLocal->filePath});
        return;
    case Request::discarding: exchange.request = Request::received; return;
    case Request::forwarded:
    case Request::pausedAtBreakpoint:
    case Request::loadingMapLocal:
    case Request::received:
    case Request::awaitingAddresses: return;
    }
}

void ProxyConnectionMachine::forwardUpstream(std::string bytes, Actions& out)
{
    if (upstream_) upstream_->send(std::move(bytes), out);
}

void ProxyConnectionMachine::upstreamConnected(Date now, Actions& out)
{
    if (!upstream_) return;
    if (current_ && !current_->flow.timings.upstreamConnected) current_->flow.timings.upstreamConnected = now;
    upstream_->markConnected(out);
    if (current_ && current_->request == Request::forwarded && !current_->flow.timings.requestSent) {
        current_->flow.timings.requestSent = now;
        current_->flow.state = FlowState::waiting();
    }
}

void ProxyConnectionMachine::clientClosed(Date now, Actions& out)
{
    if (mode_ == Mode::http) endFailed("Client closed the connection", now, out);
    dropUpstream(out);
    mode_ = Mode::done;
    queued_.clear();
}

void ProxyConnectionMachine::clientFinishedSending(Date now, Actions& out)
{
    // A raw relay, or a request whose body will never end, goes as a
    // closed client's does.
    if (mode_ != Mode::http || (current_ && !current_->requestEnded())) {
        clientClosed(now, out);
        return;
    }
    clientFinished_ = true;
    dropUnfinishedRequest();
    drainQueue(now, out);
}

// MARK: - Routing

void ProxyConnectionMachine::beginExchange(HTTPRequestHead&& parsedHead, Date now, Actions& out)
{
    const int64_t id = nextID_();
    ProxyRoute route = routeRequest(parsedHead, context_, rules_,
                                    {.canDecrypt = options_.canDecrypt, .clientIsLocal = options_.clientIsLocal});
    // Made where it stays, not moved there.
    Exchange& exchange = current_.emplace();
    // The flow keeps the head the parser made; its parts are moved in once,
    // into the fresh record.
    exchange.flow.id = id;
    exchange.flow.target = std::move(route.target);
    // A tunnel's head is the proxy's own business, and a request with no
    // destination goes nowhere: both are kept as they came.
    if (route.kind != ProxyRoute::Kind::noDestination && !parsedHead.isConnect())
        keepForwardedFields(parsedHead, exchange.flow.target);
    exchange.flow.request = std::move(parsedHead);
    exchange.flow.state = FlowState::sending();
    exchange.flow.timings = FlowTimings(now);
    exchange.flow.originalURL = std::move(route.originalURL);
    exchange.flow.tags = route.tags;
    if (route.kind != ProxyRoute::Kind::noDestination) {
        exchange.flow.clientPort = clientPort_;
        exchange.flow.clientConnection = options_.clientConnection;
    }
    exchange.closeAfter = route.closeAfter;
    exchange.allowedByAddressOnly = route.allowedByAddressOnly;
    exchange.requestCoding =
        HTTPBodyFraming::endsChunked(exchange.flow.request->headers) ? Coding::chunked : Coding::asReceived;
    exchange.response = route.holdResponse ? Response::awaitingToHold : Response::awaiting;

    switch (route.kind) {
    case ProxyRoute::Kind::noDestination:
    case ProxyRoute::Kind::refuse:
        exchange.request = Request::received;
        refuse(*route.reply, now, out);
        return;
    case ProxyRoute::Kind::tunnel:
    case ProxyRoute::Kind::intercept:
        // The answer waits for the addresses: a name may still lead to the
        // proxy itself or to an address the access list refuses.
        exchange.request = Request::awaitingAddresses;
        exchange.intercept = route.kind == ProxyRoute::Kind::intercept;
        // Tunnelled or decrypted only once accepted.
        exchange.flow.tags.erase(exchange.intercept ? FlowTag::decrypted : FlowTag::tunnel);
        // The engine takes the client connection over once it is accepted;
        // an upstream kept from an earlier request has no further use.
        dropUpstream(out);
        out.push_back(ResolveHost{current_->flow.target.host, current_->flow.target.port});
        return;
    case ProxyRoute::Kind::answer:
        exchange.request = Request::discarding;
        respondLocally(*route.reply, now, out);
        return;
    case ProxyRoute::Kind::mapLocal:
        // Nothing is emitted until the file answers at the end of the request.
        exchange.request = Request::readingForMapLocal;
        exchange.mapLocal = std::move(route.mapLocal);
        return;
    case ProxyRoute::Kind::holdRequest:
        // The flow is emitted, paused, at the end of the request.
        exchange.request = Request::holding;
        return;
    case ProxyRoute::Kind::forward: {
        exchange.request = Request::forwarding;
        // Timings that a reused connection sets show in later emissions:
        // the report has the ones from before (the flow is copied once, into
        // its report).
        const FlowTimings timings = exchange.flow.timings;
        if (refusedOnKeptUpstream(route.upstream, now, out)) return;
        useUpstream(route.upstream, now, out);
        forwardUpstream(forwardedRequestBytes(*exchange.flow.request, exchange.flow.target), out);
        reportFlow(out, exchange.flow);
        std::get<Flow>(out.back()).flow.timings = timings;
        return;
    }
    }
}

void ProxyConnectionMachine::resolved(const Resolved& resolved, Date now, Actions& out)
{
    if (current_ && current_->request == Request::awaitingAddresses) {
        tunnelResolved(resolved, now, out);
        return;
    }
    // Only a connection still to be made is judged, once.
    if (!upstream_ || upstream_->connected() || upstream_->addresses() || resolved.error) return;
    upstream_->setAddresses(resolved.addresses);
    if (!current_ || !current_->sentUpstream()) return;
    if (const auto refusal = refusalAtConnect(current_->flow.target, false, current_->allowedByAddressOnly,
                                              resolved.addresses, context_, rules_))
        refuseAtConnect(*refusal, now, out);
}

void ProxyConnectionMachine::tunnelResolved(const Resolved& resolved, Date now, Actions& out)
{
    Exchange& exchange = *current_;
    if (resolved.error || resolved.addresses.empty()) {
        const std::string reason = resolved.error.value_or("No address was found for the host.");
        exchange.flow.state = FlowState::failed(reason);
        refuse({502, "Zentrol couldn’t reach " + exchange.flow.target.authority() + ": " + reason}, now, out);
        return;
    }
    if (const auto refusal = refusalAtConnect(exchange.flow.target, true, exchange.allowedByAddressOnly,
                                              resolved.addresses, context_, rules_)) {
        if (refusal->blocked) exchange.flow.tags.insert(FlowTag::blocked);
        refuse(refusal->reply, now, out);
        return;
    }
    acceptConnect(resolved.addresses, now, out);
}

bool ProxyConnectionMachine::refusedOnKeptUpstream(const UpstreamEndpoint& endpoint, Date now, Actions& out)
{
    if (!upstream_ || !upstream_->serves(endpoint) || !upstream_->addresses()) return false;
    const auto refusal = refusalAtConnect(current_->flow.target, false, current_->allowedByAddressOnly,
                                          *upstream_->addresses(), context_, rules_);
    if (!refusal) return false;
    refuseAtConnect(*refusal, now, out);
    return true;
}

void ProxyConnectionMachine::refuseAtConnect(const ProxyRefusal& refusal, Date now, Actions& out)
{
    dropUpstream(out);
    Exchange& exchange = *current_;
    if (refusal.blocked) exchange.flow.tags.insert(FlowTag::blocked);
    exchange.request = exchange.requestEnded() ? Request::received : Request::discarding;
    // Like every reply the proxy makes itself, it keeps the connection
    // whatever the client asked.
    exchange.closeAfter = false;
    respondLocally(refusal.reply, now, out);
}

void ProxyConnectionMachine::acceptConnect(const std::vector<std::string>& addresses, Date now, Actions& out)
{
    Exchange exchange = std::move(*current_);
    current_.reset();
    const bool decrypt = exchange.intercept;
    const ProxyTarget target = exchange.flow.target;
    exchange.flow.response = HTTPResponseHead("HTTP/1.1", 200, "Connection Established");
    exchange.flow.timings.end = now;
    exchange.flow.state = decrypt ? FlowState::completed() : FlowState::tunnelled();
    exchange.flow.tags.insert(decrypt ? FlowTag::decrypted : FlowTag::tunnel);
    if (decrypt) interceptedFlow_ = exchange.flow;
    reportFlow(out, std::move(exchange.flow));
    out.push_back(SendClient{std::string(connectionEstablished)});
    std::string pending = requestParser_.takeBuffer();
    if (decrypt) out.push_back(StartInterception{target.host, target.port, std::move(pending), addresses});
    else out.push_back(StartTunnel{target.host, target.port, std::move(pending), addresses});
    queued_.clear();
    mode_ = Mode::done;
}

void ProxyConnectionMachine::interceptionFailed(const InterceptionFailed& failure, Date now, Actions& out)
{
    if (!interceptedFlow_) return;
    ProxyFlow flow = std::move(*interceptedFlow_);
    interceptedFlow_.reset();
    flow.state = FlowState::failed(failure.reason == InterceptionFailed::Reason::noTLS
                                       ? std::string("The client sent no TLS inside the tunnel.")
                                       : fmt::format("The TLS handshake with the client failed ({}).", failure.detail));
    flow.timings.end = now;
    reportFlow(out, std::move(flow));
}

void ProxyConnectionMachine::refuse(const ProxyReply& reply, Date now, Actions& out)
{
    auto [head, body] = localReply(reply);
    sendLocalResponse(std::move(head), std::move(body), {.closeAfter = true}, now, out);
    shutDown(out);
}

void ProxyConnectionMachine::useUpstream(const UpstreamEndpoint& endpoint, Date now, Actions& out)
{
    std::string method = current_ ? current_->flow.request->method : "GET";
    if (upstream_ && upstream_->serves(endpoint)) {
        if (upstream_->connected() && current_) {
            current_->flow.timings.upstreamConnected = now;
            current_->flow.timings.reusedConnection = true;
        }
        upstream_->expectAnswerTo(std::move(method));
        return;
    }
    dropUpstream(out);
    upstream_.emplace(endpoint, std::move(method));
    ++upstreamsMade_;
    out.push_back(ConnectUpstream{endpoint.host, endpoint.port, endpoint.tls});
}

void ProxyConnectionMachine::respondLocally(const ProxyReply& reply, Date now, Actions& out)
{
    // The rest of the request's body is read and dropped.
    while (current_ && !current_->requestEnded() && !queued_.empty()) {
        if (queued_.front().type() == Event::Type::end) finishRequest(now, out);
        queued_.pop_front();
    }
    auto [head, body] = localReply(reply);
    // The connection stays open when the whole request is in, whatever the
    // client asked; otherwise it closes after the reply.
    if (current_ && current_->requestEnded()) head.headers.set("Connection", "keep-alive");
    sendLocalResponse(std::move(head), std::move(body), {}, now, out);
}

void ProxyConnectionMachine::localFile(const LocalFile& file, Date now, Actions& out)
{
    if (!current_ || current_->flow.id != file.flowID || !current_->mapLocal) return;
    const MapLocalRule rule = *current_->mapLocal;
    current_->mapLocal.reset();
    if (file.bytes) {
        sendLocalResponse(rule.makeResponse(*file.bytes), *file.bytes, {.tagLocal = false}, now, out);
        return;
    }
    auto [head, body] = HTTPResponseHead::localReply(
        500, "Map Local couldn’t read the file: " + file.error.value_or("unknown error"));
    // The connection stays open unless the client asked to close it.
    if (!current_->closeAfter) head.headers.set("Connection", "keep-alive");
    sendLocalResponse(std::move(head), std::move(body), {}, now, out);
}

// MARK: - Responses

// Whether the upstream's bytes can be the answer to the current request:
// one that has not gone out, or whose answer is complete and waits at a
// breakpoint, has none coming.
bool ProxyConnectionMachine::awaitsAnswer() const
{
    return current_ && current_->sentUpstream() && current_->response != Response::pausedAtBreakpoint;
}

void ProxyConnectionMachine::receiveResponse(std::string bytes, Date now, Actions& out)
{
    readResponse(std::move(bytes), now, out);
    reportHeldHead(out);
}

void ProxyConnectionMachine::reportHeldHead(Actions& out)
{
    if (!heldHeadReport_) return;
    const HeldHeadReport held = *std::exchange(heldHeadReport_, std::nullopt);
    // An exchange that ended or changed was reported as it did.
    if (!current_ || current_->flow.id != held.flowID) return;
    for (size_t i = held.actionsFrom; i < out.size(); ++i)
        if (const auto* flow = std::get_if<Flow>(&out[i]); flow && flow->flow.id == held.flowID) return;
    // The flow as its head left it: the body that came with the head is
    // reported with the rest, and a report sharing it would make the next
    // piece copy the whole recording.
    ProxyFlow& report = std::get<Flow>(out.emplace_back(std::in_place_type<Flow>, current_->flow)).flow;
    report.responseBody = SharedBytes();
    report.responseBodySize = 0;
    report.bodiesTruncated = held.bodiesTruncated;
}

void ProxyConnectionMachine::readResponse(std::string bytes, Date now, Actions& out)
{
    // Bytes that no request asked for end that upstream connection only.
    if (!upstream_ || !awaitsAnswer()) {
        dropUpstream(out);
        return;
    }
    std::vector<Event> events = takeSpareEvents();
    const auto error = upstream_->read(std::move(bytes), events);
    readResponseEvents(events, error, now, out);
    keepSpareEvents(std::move(events));
}

void ProxyConnectionMachine::readResponse(std::string_view bytes, Date now, Actions& out)
{
    if (!upstream_ || !awaitsAnswer()) {
        dropUpstream(out);
        return;
    }
    std::vector<Event> events = takeSpareEvents();
    const auto error = upstream_->read(bytes, events);
    readResponseEvents(events, error, now, out);
    keepSpareEvents(std::move(events));
}

void ProxyConnectionMachine::readResponseEvents(std::vector<Event>& events, std::optional<HTTPParseError> error,
                                                Date now, Actions& out)
{
    const uint64_t reading = upstreamsMade_;
    // The answers the bytes completed before the error still count.
    if (error && events.empty()) {
        failUnreadableResponse(*error, now, out);
        return;
    }
    for (size_t i = 0; i < events.size(); ++i) {
        if (mode_ != Mode::http) return;
        // The connection these bytes came on is gone: the rest of them
        // answer nothing.
        if (!upstream_ || upstreamsMade_ != reading) return;
        if (!awaitsAnswer()) {
            dropUpstream(out);
            return;
        }
        Event& event = events[i];
        switch (event.type()) {
        case Event::Type::responseHead: {
            const HTTPResponseHead& head = event.response();
            if (head.status >= 100 && head.status <= 199 && head.status != 101) {
                // Informational: passed on as it is, never recorded.
                if (!current_->holdsResponse() && readsInterimAnswers(*current_->flow.request))
                    out.push_back(SendClient{head.serialized()});
                break;
            }
            if (head.status == 101) {
                // A switch nobody asked for would carry the client's next
                // requests past the proxy unread.
                if (!switchWasAsked(*current_->flow.request, head)) {
                    failResponse(std::string(unaskedSwitch), now, out);
                    return;
                }
                finalResponseHead(HTTPResponseHead(head), event.framing(), now, out);
                std::vector<Event> rest(std::make_move_iterator(events.begin() + static_cast<ptrdiff_t>(i) + 1),
                                        std::make_move_iterator(events.end()));
                upgrade(head, rest, now, out);
                return;
            }
            // The flow keeps the head the parser made.
            finalResponseHead(std::move(event.response()), event.framing(), now, out);
            break;
        }
        case Event::Type::body: responseBody(std::move(event.bytes()), now, out); break;
        case Event::Type::end: responseEnd(now, out); break;
        case Event::Type::requestHead: break;
        }
    }
    if (!error || mode_ != Mode::http) return;
    // The connection these bytes came on is gone, or nothing was asked of
    // it: the rest of them answer nothing.
    if (!upstream_ || upstreamsMade_ != reading || !awaitsAnswer()) {
        if (upstreamsMade_ == reading) dropUpstream(out);
        return;
    }
    failUnreadableResponse(*error, now, out);
}

void ProxyConnectionMachine::failUnreadableResponse(HTTPParseError error, Date now, Actions& out)
{
    failResponse(fmt::format("The server sent a response Zentrol couldn’t read ({}).", rawValue(error)), now, out);
}

void ProxyConnectionMachine::failResponse(const std::string& text, Date now, Actions& out)
{
    // Before anything of the answer reached the client, it hears why.
    if (current_ && (!current_->responseStarted() || current_->response == Response::holding)) {
        failWithReply(text, {502, text}, now, out);
        return;
    }
    failCurrent(text, now, out);
}

void ProxyConnectionMachine::finalResponseHead(HTTPResponseHead head, HTTPBodyFraming framing, Date now,
                                               Actions& out)
{
    Exchange& exchange = *current_;
    if (!exchange.flow.timings.firstResponseByte) exchange.flow.timings.firstResponseByte = now;
    exchange.flow.state = FlowState::receiving();
    exchange.response = exchange.holdsResponse() ? Response::holding : Response::relaying;
    // Framed once, by the parser that reads the body.
    exchange.responseCoding = framing.kind == HTTPBodyFraming::Kind::chunked ? Coding::chunked : Coding::asReceived;
    exchange.expectedResponseBody = framing.kind == HTTPBodyFraming::Kind::length ? framing.length : 0;
    const HeadScan scan(head.headers);
    if (scan.connectionHas("close") || upstream_->readsUntilClose()) exchange.closeAfter = true;
    // An HTTP/1.0 server closes after its answer unless it says otherwise
    // (RFC 9112 §9.3); the client's connection goes on.
    exchange.upstreamEnds = head.version == "HTTP/1.0" && !scan.connectionHas("keep-alive");
    const bool relayHead = head.status != 101 && exchange.response == Response::relaying;
    if (relayHead) out.push_back(SendClient{writeForwardedResponse(head, scan, exchange.closeAfter)});
    exchange.flow.response = std::move(head);
    if (exchange.flow.response->status == 101) return;
    if (!options_.reportEveryHead) {
        reportHeldHead(out);
        heldHeadReport_ = HeldHeadReport{exchange.flow.id, out.size(), exchange.flow.bodiesTruncated};
        return;
    }
    reportFlow(out, exchange.flow);
}

void ProxyConnectionMachine::responseBody(std::string bytes, Date now, Actions& out)
{
    Exchange& exchange = *current_;
    exchange.flow.responseBodySize += static_cast<int64_t>(bytes.size());
    // A body of known length is recorded into room made for it once.
    exchange.flow.responseBody.reserveFresh(
        static_cast<size_t>(std::clamp<int64_t>(exchange.expectedResponseBody, 0, options_.maxRecordedBody)));
    const bool whole =
        record(exchange.flow.responseBody, bytes, options_.maxRecordedBody, exchange.flow.bodiesTruncated);
    if (exchange.response != Response::holding) {
        if (exchange.responseCoding == Coding::chunked) out.push_back(SendClient{HTTPBodyEncoder::chunk(bytes)});
        else if (whole && options_.sendRecordedSlices && !bytes.empty())
            out.push_back(SendClient{{}, exchange.flow.responseBody.tail(bytes.size())});
        else out.push_back(SendClient{std::move(bytes)});
        return;
    }
    if (static_cast<int64_t>(exchange.heldBody.size() + bytes.size()) > options_.maxHeldBody) {
        const std::string text =
            fmt::format("The response body is too large to hold at a breakpoint (over {}).", heldBodyLimitText());
        failWithReply(text, {502, text}, now, out);
        return;
    }
    exchange.heldBody += bytes;
}

void ProxyConnectionMachine::responseEnd(Date now, Actions& out)
{
    if (current_->response == Response::holding) {
        pauseResponse(out);
        return;
    }
    if (current_->responseCoding == Coding::chunked) out.push_back(SendClient{std::string(HTTPBodyEncoder::lastChunk)});
    completeExchange(now, out);
}

void ProxyConnectionMachine::pauseResponse(Actions& out)
{
    current_->response = Response::pausedAtBreakpoint;
    current_->flow.state = FlowState::pausedResponse();
    reportFlow(out, current_->flow);
    out.push_back(Paused{current_->flow.id, BreakpointPhase::response});
}

void ProxyConnectionMachine::upgrade(const HTTPResponseHead& head, std::vector<Event>& rest, Date now, Actions& out)
{
    // An upgrade is never held at a breakpoint.
    current_->flow.state = FlowState::completed();
    current_->flow.timings.end = now;
    // What the client sends from now on is the new protocol's, however
    // much of the body its head declared is still to come.
    current_->flow.requestBodyCut = !current_->requestEnded();
    out.push_back(SendClient{forwardedResponseHead(head, {.keepUpgrade = true}).serialized()});
    reportFlow(out, std::move(current_->flow));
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
    const bool wasConnected = upstream_->connected();
    // Only a clean end of the stream completes a body read until close; a
    // failure cuts it short.
    if (!text && upstream_->readsUntilClose() && current_) {
        upstream_->finishReading();
        current_->closeAfter = true;
        if (current_->response == Response::holding) pauseResponse(out);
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
    // An exchange that is not waiting for this upstream's answer does not
    // need it: a held request connects anew when it is resumed.
    if (!awaitsAnswer()) return;
    if (current_->responseStarted()) {
        failCurrent(text.value_or("The server closed the connection mid-response."), now, out);
        return;
    }
    const std::string reason = text ? *text
                               : wasConnected ? "The server closed the connection without answering."
                                              : "Couldn’t connect to the server.";
    failWithReply(reason, {502, "Zentrol couldn’t reach " + current_->flow.target.authority() + ": " + reason}, now,
                  out);
}

void ProxyConnectionMachine::resume(int64_t flowID, const BreakpointResolution& resolution, Date now, Actions& out)
{
    if (!current_ || current_->flow.id != flowID) return;
    const bool pausedAtRequest = current_->request == Request::pausedAtBreakpoint;
    const bool pausedAtResponse = current_->response == Response::pausedAtBreakpoint;
    std::visit(Overloaded{
                   [&](const ContinueResponse& r) {
                       if (pausedAtResponse) continueResponse(r, now, out);
                   },
                   [&](const ContinueRequest& r) {
                       if (pausedAtRequest) continueRequest(r, now, out);
                   },
                   [&](const Abort&) {
                       if (!pausedAtRequest && !pausedAtResponse) return;
                       current_->flow.tags.insert(FlowTag::breakpoint);
                       failWithReply("Aborted at breakpoint", {503, "Aborted at a Zentrol breakpoint."}, now, out);
                   },
               },
               resolution);
}

void ProxyConnectionMachine::continueResponse(const ContinueResponse& r, Date now, Actions& out)
{
    Exchange& exchange = *current_;
    HTTPResponseHead client = forwardedResponseHead(r.head);
    if (!exchange.flow.response || *exchange.flow.response != r.head || r.body != exchange.heldBody)
        exchange.flow.tags.insert(FlowTag::edited);
    client.headers.remove("Transfer-Encoding");
    // An answer to HEAD, a 1xx, 204 or 304 ends with its head: a body typed
    // for it would be read by the client as the start of the next response.
    const int64_t status = r.head.status;
    const bool interimOrNoContent = (status >= 100 && status <= 199) || status == 204;
    const bool carriesBody = !interimOrNoContent && status != 304 && !isMethod(exchange.flow.request->method, "HEAD");
    if (interimOrNoContent) client.headers.remove("Content-Length");
    else client.headers.set("Content-Length", std::to_string(r.body.size()));
    if (exchange.closeAfter) client.headers.set("Connection", "close");
    exchange.flow.response = r.head;
    exchange.flow.responseBody = firstBytes(r.body, options_.maxRecordedBody);
    exchange.flow.responseBodySize = static_cast<int64_t>(r.body.size());
    exchange.heldBody.clear();
    exchange.response = Response::relaying;
    out.push_back(SendClient{client.serialized() + (carriesBody ? r.body : std::string())});
    completeExchange(now, out);
}

void ProxyConnectionMachine::continueRequest(const ContinueRequest& r, Date now, Actions& out)
{
    Exchange& exchange = *current_;
    if (r.head != *exchange.flow.request || r.body != exchange.heldBody) exchange.flow.tags.insert(FlowTag::edited);
    // The body goes out whole with its length; the client's chunking is not
    // used again.
    HTTPRequestHead head = r.head;
    head.headers.remove("Transfer-Encoding");
    if (!r.body.empty() || head.headers.contains("Content-Length"))
        head.headers.set("Content-Length", std::to_string(r.body.size()));
    const ProxyTarget& old = exchange.flow.target;
    if (auto target = ProxyTarget::fromRequest(head, old.scheme, old.host, old.port))
        exchange.flow.target = std::move(*target);
    keepForwardedFields(head, exchange.flow.target);
    exchange.flow.request = head;
    exchange.flow.requestBody = firstBytes(r.body, options_.maxRecordedBody);
    exchange.flow.requestBodySize = static_cast<int64_t>(r.body.size());
    exchange.flow.state = FlowState::sending();
    exchange.request = Request::forwarded;
    exchange.requestCoding = Coding::asReceived;
    exchange.heldBody.clear();
    if (refusedOnKeptUpstream(UpstreamEndpoint::of(exchange.flow.target), now, out)) return;
    useUpstream(UpstreamEndpoint::of(exchange.flow.target), now, out);
    forwardUpstream(forwardedRequestBytes(head, exchange.flow.target) + r.body, out);
    if (upstream_->connected()) {
        exchange.flow.timings.requestSent = now;
        exchange.flow.state = FlowState::waiting();
    }
    reportFlow(out, exchange.flow);
}

void ProxyConnectionMachine::failWithReply(std::string reason, const ProxyReply& reply, Date now, Actions& out)
{
    current_->flow.state = FlowState::failed(std::move(reason));
    auto [head, body] = localReply(reply);
    sendLocalResponse(std::move(head), std::move(body), {.closeAfter = true}, now, out);
}

// MARK: - Common steps

void ProxyConnectionMachine::sendLocalResponse(HTTPResponseHead head, std::string body, LocalResponseOptions options,
                                               Date now, Actions& out)
{
    std::string bytes = head.serialized();
    if (!current_) {
        out.push_back(SendClient{std::move(bytes) + body});
        return;
    }
    Exchange& exchange = *current_;
    // The answer to HEAD has no body, whatever its Content-Length says: the
    // client would read one as the next response.
    if (isMethod(exchange.flow.request->method, "HEAD")) body.clear();
    bytes += body;
    if (options.tagLocal) exchange.flow.tags.insert(FlowTag::local);
    exchange.flow.response = std::move(head);
    exchange.flow.responseBody = firstBytes(body, options_.maxRecordedBody);
    exchange.flow.responseBodySize = static_cast<int64_t>(body.size());
    exchange.flow.timings.firstResponseByte = now;
    exchange.closeAfter = options.closeAfter || exchange.closeAfter || !exchange.requestEnded();
    out.push_back(SendClient{std::move(bytes)});
    completeExchange(now, out);
}

void ProxyConnectionMachine::completeExchange(Date now, Actions& out)
{
    if (!current_) return;
    Exchange& exchange = *current_;
    if (exchange.flow.state.kind != FlowState::Kind::failed) exchange.flow.state = FlowState::completed();
    exchange.flow.timings.end = now;
    exchange.flow.requestBodyCut = !exchange.requestEnded();
    reportFlow(out, std::move(exchange.flow));
    const bool closeAfter = exchange.closeAfter;
    // The answer came before the whole request went out: the server is
    // still reading that body, so the next request must not follow it on
    // this connection. The rest of the body is read from the client and
    // dropped.
    const bool requestCutShort = exchange.request == Request::forwarding;
    const bool upstreamEnds = exchange.upstreamEnds;
    current_.reset();
    if (closeAfter) {
        shutDown(out);
        return;
    }
    if (requestCutShort || upstreamEnds) dropUpstream(out);
    drainQueue(now, out);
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
    current_->flow.requestBodyCut = !current_->requestEnded();
    reportFlow(out, std::move(current_->flow));
    current_.reset();
}

void ProxyConnectionMachine::dropUpstream(Actions& out)
{
    if (!upstream_) return;
    out.push_back(CloseUpstream{});
    upstream_.reset();
}

void ProxyConnectionMachine::shutDown(Actions& out)
{
    dropUpstream(out);
    if (mode_ != Mode::done) out.push_back(CloseClient{});
    mode_ = Mode::done;
    queued_.clear();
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
    HTTPRequestHead out{head.method, std::string(forwardedRequestTarget(target)),
                        std::string(forwardedRequestVersion(head)), {}};
    out.headers.fields.reserve(head.headers.fields.size() + 4);
    forEachForwardedRequestField(head, HeadScan(head.headers), target,
                                 [&](std::string_view name, std::string_view value) {
                                     out.headers.add(std::string(name), std::string(value));
                                 });
    return out;
}

std::string ProxyConnectionMachine::forwardedRequestBytes(const HTTPRequestHead& head, const ProxyTarget& target)
{
    const HeadScan scan(head.headers);
    const std::string_view path = forwardedRequestTarget(target);
    const std::string_view version = forwardedRequestVersion(head);
    HeadWriter out(head.method.size() + path.size() + version.size() + scan.bytes + target.host.size() + 32);
    out.put(head.method);
    out.put(' ');
    out.put(path);
    out.put(' ');
    out.put(version);
    out.put('\r', '\n');
    forEachForwardedRequestField(head, scan, target,
                                 [&](std::string_view name, std::string_view value) { out.field(name, value); });
    out.put('\r', '\n');
    return out.take();
}

HTTPResponseHead ProxyConnectionMachine::forwardedResponseHead(const HTTPResponseHead& head,
                                                               ResponseHeadOptions options)
{
    HTTPResponseHead out(head.version, head.status, head.reason);
    out.headers.fields.reserve(head.headers.fields.size() + 2);
    forEachForwardedResponseField(head, HeadScan(head.headers), options,
                                  [&](std::string_view name, std::string_view value) {
                                      out.headers.add(std::string(name), std::string(value));
                                  });
    return out;
}

std::string ProxyConnectionMachine::forwardedResponseBytes(const HTTPResponseHead& head, bool close)
{
    return writeForwardedResponse(head, HeadScan(head.headers), close);
}

}  // namespace zentrol

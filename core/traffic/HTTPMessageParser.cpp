#include "core/traffic/HTTPMessageParser.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "core/common/ByteWords.h"
#include "core/common/Numeric.h"
#include "core/common/UnicodeText.h"
#include "core/common/Utf8.h"

namespace zentrol {
namespace {

constexpr std::string_view crlf = "\r\n";

// The line feeds in the text, found with memchr: a head has few lines but
// many bytes, and a byte-by-byte count is what the compiler makes of std::count.
size_t lineFeeds(std::string_view text)
{
    size_t count = 0;
    for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) ++count;
    return count;
}

size_t leadingLineBreaks(std::string_view text)
{
    const size_t n = text.find_first_not_of("\r\n");
    return n == std::string_view::npos ? text.size() : n;
}

// A chunk size: hexadecimal digits after an optional "+", at most 15 of them.
std::optional<int64_t> chunkSize(std::string_view text)
{
    if (text.empty() || text.size() > 15) return std::nullopt;
    if (text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace

struct HTTPMessageParser::ParsedHead {
    Event event;
    HTTPBodyFraming framing;
};

void HTTPMessageParser::pushEnd(std::vector<Event>& events)
{
    events.emplace_back(Event::InPlace(), std::in_place_type<Event::End>);
}

void HTTPMessageParser::pushBody(std::vector<Event>& events, std::string_view bytes)
{
    events.emplace_back(Event::InPlace(), std::in_place_type<Event::Body>, Event::Body{std::string(bytes)});
}

void HTTPMessageParser::consume(size_t n)
{
    readPos_ += n;
    searched_ = 0;
}

size_t HTTPMessageParser::searchStart(size_t terminatorLength) const
{
    return searched_ >= terminatorLength ? searched_ - (terminatorLength - 1) : 0;
}

Expected<std::vector<HTTPMessageParser::Event>, HTTPParseError> HTTPMessageParser::parse(std::string_view bytes)
{
    std::vector<Event> events;
    if (const auto error = parse(bytes, events)) return Unexpected{*error};
    return events;
}

std::optional<HTTPParseError> HTTPMessageParser::parse(std::string_view bytes, std::vector<Event>& events)
{
    if (isUpgraded_) {
        if (!bytes.empty()) pushBody(events, bytes);
        return std::nullopt;
    }
    if (readPos_ > 0) {
        buffer_.erase(0, readPos_);
        readPos_ = 0;
    }
    buffer_.append(bytes);
    // A head, a body piece and the end: one allocation, not three.
    if (!buffer_.empty()) events.reserve(4);
    for (;;) {
        StepResult step = Step::stop;
        switch (state_) {
        case State::head: step = headStep(events); break;
        case State::fixed: step = bodyStep(events, State::head); break;
        case State::chunkData: step = bodyStep(events, State::chunkDataEnd); break;
        case State::chunkSize: step = chunkSizeStep(); break;
        case State::chunkDataEnd:
            if (pending().size() < 2) {
                step = Step::stop;
            } else if (pending().substr(0, 2) == crlf) {
                consume(2);
                state_ = State::chunkSize;
                step = Step::again;
            } else {
                step = Unexpected{HTTPParseError::badChunk};
            }
            break;
        case State::trailers: step = trailersStep(events); break;
        case State::tunnel: step = Step::stop; break;
        case State::untilClose:
            if (!pending().empty()) pushBody(events, pending());
            consume(pending().size());
            step = Step::stop;
            break;
        }
        if (!step) return step.error();
        if (*step == Step::stop) {
            // A read of a body passes through the buffer whole: once it is
            // all taken, the room it needed is let go instead of being held
            // by every connection for as long as it lasts.
            if (readPos_ == buffer_.size() && buffer_.capacity() > keptBufferBytes) {
                buffer_ = std::string();
                readPos_ = 0;
                searched_ = 0;
            }
            return std::nullopt;
        }
    }
}

Expected<std::vector<HTTPMessageParser::Event>, HTTPParseError> HTTPMessageParser::parseTaking(std::string bytes)
{
    std::vector<Event> events;
    if (const auto error = parseTaking(std::move(bytes), events)) return Unexpected{*error};
    return events;
}

std::optional<HTTPParseError> HTTPMessageParser::parseTaking(std::string bytes, std::vector<Event>& events)
{
    if (!bytes.empty() && pending().empty()) {
        const auto size = static_cast<int64_t>(bytes.size());
        const bool inBody = state_ == State::fixed || state_ == State::chunkData;
        // A body piece that leaves some of its body to come: the end and what
        // follows it are the general path's.
        if (isUpgraded_ || state_ == State::untilClose || (inBody && remaining_ > size)) {
            if (inBody) remaining_ -= size;
            events.push_back(Event::body(std::move(bytes)));
            return std::nullopt;
        }
    }
    return parse(std::string_view(bytes), events);
}

HTTPMessageParser::StepResult HTTPMessageParser::headStep(std::vector<Event>& events)
{
    // Blank lines before a message are skipped.
    if (const size_t blank = leadingLineBreaks(pending()); blank > 0) consume(blank);
    const std::string_view view = pending();
    if (view.empty()) return Step::stop;
    // A head that arrives whole, as nearly all do, is read in one pass; one
    // that arrives in pieces, or anything unusual in one, is read by the
    // general path below.
    std::optional<Expected<HTTPBodyFraming, HTTPParseError>> read;
    if (searched_ == 0) read = readPlainHead(view, events);
    if (!read) {
        // The head ends at its first empty line: a line feed, then a line
        // feed or CR LF (lines end in LF with or without a CR before it).
        size_t feed = view.find('\n', searchStart(3));
        size_t terminator = 0;
        for (; feed != std::string_view::npos; feed = view.find('\n', feed + 1)) {
            if (feed + 1 < view.size() && view[feed + 1] == '\n') {
                terminator = 2;
                break;
            }
            if (feed + 2 < view.size() && view[feed + 1] == '\r' && view[feed + 2] == '\n') {
                terminator = 3;
                break;
            }
        }
        if (feed == std::string_view::npos) {
            if (view.size() > maxHeadBytes) return Unexpected{HTTPParseError::headTooLarge};
            searched_ = view.size();
            return Step::stop;
        }
        // The head's bytes leave the buffer before they are read, so an
        // error abandons them. (The view stays valid: the buffer only
        // changes between calls.)
        // The last line's CR, if any, is its line end: HeadLines drops it.
        const std::string_view head = view.substr(0, feed);
        consume(feed + terminator);

        auto parsed = parseHead(head);
        if (!parsed) return Unexpected{parsed.error()};
        parsed->event.framing_ = parsed->framing;
        events.push_back(std::move(parsed->event));
        read = parsed->framing;
    }
    if (!*read) return Unexpected{read->error()};
    const HTTPBodyFraming framing = **read;
    const Event& event = events.back();
    const bool isRequest = event.type() == Event::Type::requestHead;
    const bool interim = !isRequest && event.response().status >= 100 && event.response().status <= 199 &&
                         event.response().status != 101;
    const bool connect = isRequest && event.request().isConnect();
    if (interim) return Step::again;
    if (connect) {
        // What follows belongs to the tunnel, however late it arrives.
        pushEnd(events);
        state_ = State::tunnel;
        return Step::stop;
    }
    // An HTTP/1.0 client's Upgrade field asks for nothing (RFC 9110 §7.8).
    if (isRequest && waitsAfterOffers_ && event.request().version != "HTTP/1.0" &&
        event.request().headers.contains("Upgrade"))
        offerUnderWay_ = true;
    switch (framing.kind) {
    case HTTPBodyFraming::Kind::length:
        state_ = State::fixed;
        remaining_ = framing.length;
        return Step::again;
    case HTTPBodyFraming::Kind::chunked: state_ = State::chunkSize; return Step::again;
    case HTTPBodyFraming::Kind::untilClose: state_ = State::untilClose; return Step::again;
    case HTTPBodyFraming::Kind::none: break;
    }
    if (!isUpgraded_) return endMessage(events);
    pushEnd(events);
    if (!pending().empty()) pushBody(events, pending());
    consume(pending().size());
    return Step::stop;
}

HTTPMessageParser::StepResult HTTPMessageParser::bodyStep(std::vector<Event>& events, State next)
{
    const std::string_view view = pending();
    if (view.empty()) return Step::stop;
    const size_t take = static_cast<size_t>(std::min<int64_t>(remaining_, static_cast<int64_t>(view.size())));
    pushBody(events, view.substr(0, take));
    consume(take);
    remaining_ -= static_cast<int64_t>(take);
    if (remaining_ == 0) {
        if (next == State::head) return endMessage(events);
        state_ = next;
    }
    return Step::again;
}

Expected<std::optional<size_t>, HTTPParseError> HTTPMessageParser::lineEnd(size_t limit, HTTPParseError tooLong)
{
    const std::string_view view = pending();
    const size_t end = view.find(crlf, searchStart(crlf.size()));
    if (end != std::string_view::npos) return std::optional<size_t>(end);
    if (view.size() > limit) return Unexpected{tooLong};
    searched_ = view.size();
    return std::optional<size_t>();
}

HTTPMessageParser::StepResult HTTPMessageParser::chunkSizeStep()
{
    const auto found = lineEnd(maxChunkSizeLine, HTTPParseError::badChunk);
    if (!found) return Unexpected{found.error()};
    if (!*found) return Step::stop;
    const size_t end = **found;
    const std::string line = Utf8::sanitized(pending().substr(0, end));
    consume(end + crlf.size());
    const auto size = chunkSize(UnicodeText::trimmingHorizontalSpace(std::string_view(line).substr(0, line.find(';'))));
    if (!size) return Unexpected{HTTPParseError::badChunk};
    if (*size == 0) {
        state_ = State::trailers;
    } else {
        state_ = State::chunkData;
        remaining_ = *size;
    }
    return Step::again;
}

HTTPMessageParser::StepResult HTTPMessageParser::trailersStep(std::vector<Event>& events)
{
    const auto found = lineEnd(maxHeadBytes, HTTPParseError::headTooLarge);
    if (!found) return Unexpected{found.error()};
    if (!*found) return Step::stop;
    const size_t end = **found;
    consume(end + crlf.size());
    if (end > 0) return Step::again;  // a trailer field: not reported
    return endMessage(events);
}

HTTPMessageParser::Step HTTPMessageParser::endMessage(std::vector<Event>& events)
{
    pushEnd(events);
    if (!std::exchange(offerUnderWay_, false)) {
        state_ = State::head;
        return Step::again;
    }
    state_ = State::tunnel;
    return Step::stop;
}

namespace {

// What each byte may be in a head (RFC 9110 §5.1, §5.5; RFC 9112 §3, §4).
enum ByteRole : uint8_t {
    tokenByte = 1,   // a name or a method
    valueByte = 2,   // a field value or reason phrase: HTAB, SP, VCHAR, obs-text
    targetByte = 4,  // a request target: VCHAR and obs-text
};

constexpr std::array<uint8_t, 256> byteRoles = [] {
    std::array<uint8_t, 256> roles{};
    for (int c = 0x21; c <= 0x7E; ++c) roles[static_cast<size_t>(c)] = valueByte | targetByte;
    for (int c = 0x80; c <= 0xFF; ++c) roles[static_cast<size_t>(c)] = valueByte | targetByte;
    roles[' '] = valueByte;
    roles['\t'] = valueByte;
    for (int c = '0'; c <= '9'; ++c) roles[static_cast<size_t>(c)] |= tokenByte;
    for (int c = 'A'; c <= 'Z'; ++c) roles[static_cast<size_t>(c)] |= tokenByte;
    for (int c = 'a'; c <= 'z'; ++c) roles[static_cast<size_t>(c)] |= tokenByte;
    for (const char c : std::string_view("!#$%&'*+-.^_`|~")) roles[static_cast<unsigned char>(c)] |= tokenByte;
    return roles;
}();

bool allAre(std::string_view text, ByteRole role)
{
    for (const char c : text)
        if (!(byteRoles[static_cast<unsigned char>(c)] & role)) return false;
    return true;
}

// Where the token bytes from `at` end.
[[gnu::always_inline]] inline size_t endOfToken(std::string_view text, size_t at)
{
    while (at < text.size() && (byteRoles[static_cast<unsigned char>(text[at])] & tokenByte)) ++at;
    return at;
}

// "HTTP/1." and one digit, exactly.
bool isVersionOne(std::string_view text)
{
    return text.size() == 8 && text.starts_with("HTTP/1.") && text[7] >= '0' && text[7] <= '9';
}

// A head's lines, each ending in LF with or without a CR before it (RFC 9112
// §2.2); the last one has no end of its own. A CR anywhere else is no line
// end, and the byte checks refuse it.
class HeadLines {
public:
    explicit HeadLines(std::string_view text) : rest_(text) {}
    bool next(std::string_view& line)
    {
        if (done_) return false;
        const size_t feed = rest_.find('\n');
        if (feed == std::string_view::npos) {
            line = rest_;
            done_ = true;
        } else {
            line = rest_.substr(0, feed);
            rest_.remove_prefix(feed + 1);
        }
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return true;
    }

private:
    std::string_view rest_;
    bool done_ = false;
};

// The fields after the start line, or what is wrong with one. Names are
// tokens: a byte a lenient server would trim ("Transfer-Encoding\x0b") would
// let it read a framing field the proxy did not see. Values are trimmed of
// blanks only and otherwise kept byte for byte.
std::optional<HTTPParseError> readFields(HeadLines& lines, HTTPHeaders& headers, bool isRequest)
{
    std::string_view line;
    int hosts = 0;
    while (lines.next(line)) {
        // An empty line cannot be inside a head (it ends one); a folded
        // line is obsolete and refused (RFC 9112 §5.2).
        const size_t colon = endOfToken(line, 0);
        if (colon == 0 || colon == line.size() || line[colon] != ':') return HTTPParseError::malformedHeader;
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = HTTPHeaders::withoutBlanks(line.substr(colon + 1));
        if (!allAre(value, valueByte)) return HTTPParseError::malformedHeader;
        if (isRequest && name.size() == 4 && HTTPHeaders::namesEqual(name, "Host") && ++hosts > 1)
            return HTTPParseError::malformedHeader;
        headers.fields.push_back({std::string(name), std::string(value)});
    }
    return std::nullopt;
}

}  // namespace

Expected<HTTPMessageParser::ParsedHead, HTTPParseError> HTTPMessageParser::parseHead(std::string_view bytes)
{
    HeadLines lines(bytes);
    std::string_view startLine;
    lines.next(startLine);
    HTTPHeaders headers;
    headers.fields.reserve(lineFeeds(bytes));
    const bool isRequest = kind_ == Kind::request;
    if (const auto error = readFields(lines, headers, isRequest)) return Unexpected{*error};

    std::array<std::string_view, 3> parts;
    size_t partCount = 0;
    {
        std::string_view remaining = startLine;
        while (partCount < 2) {
            const size_t space = remaining.find(' ');
            if (space == std::string_view::npos) break;
            parts[partCount++] = remaining.substr(0, space);
            remaining.remove_prefix(space + 1);
        }
        parts[partCount++] = remaining;
    }

    if (isRequest) {
        if (partCount != 3 || parts[0].empty() || parts[1].empty() || !allAre(parts[0], tokenByte) ||
            !allAre(parts[1], targetByte))
            return Unexpected{HTTPParseError::malformedStartLine};
        if (!parts[2].starts_with("HTTP/1.")) return Unexpected{HTTPParseError::unsupportedVersion};
        if (!isVersionOne(parts[2])) return Unexpected{HTTPParseError::malformedStartLine};
        HTTPRequestHead head{std::string(parts[0]), std::string(parts[1]), std::string(parts[2]), std::move(headers)};
        HTTPBodyFraming framing = HTTPBodyFraming::noBody();
        if (!head.isConnect()) {
            auto declared = head.bodyFraming();
            if (!declared) return Unexpected{declared.error()};
            framing = *declared;
        }
        return ParsedHead{Event::requestHead(std::move(head)), framing};
    }

    if (partCount < 2 || !isVersionOne(parts[0]) || parts[1].size() != 3 ||
        !std::ranges::all_of(parts[1], [](char c) { return c >= '0' && c <= '9'; }) ||
        (partCount == 3 && !allAre(parts[2], valueByte)))
        return Unexpected{HTTPParseError::malformedStartLine};
    const auto status = Numeric::parseDecimal(parts[1]);
    if (!status || *status < 100 || *status > 999) return Unexpected{HTTPParseError::malformedStartLine};
    HTTPResponseHead head(std::string(parts[0]), *status, std::string(partCount == 3 ? parts[2] : ""),
                          std::move(headers));
    auto framing = responseFraming(head);
    if (!framing) return Unexpected{framing.error()};
    return ParsedHead{Event::responseHead(std::move(head)), *framing};
}

Expected<HTTPBodyFraming, HTTPParseError> HTTPMessageParser::responseFraming(const HTTPResponseHead& head)
{
    const int64_t status = head.status;
    const std::string_view method = pendingMethods_.empty() ? std::string_view("GET") : pendingMethods_.front();
    if (status == 101 || (status >= 200 && status <= 299 && isMethod(method, "CONNECT"))) isUpgraded_ = true;
    auto framing = head.bodyFraming(method);
    // An interim answer leaves its request waiting for the final one.
    if ((status == 101 || status >= 200) && !pendingMethods_.empty()) pendingMethods_.pop_front();
    return framing;
}

namespace {

// Where a line end at `at` (LF or CR LF) is over; 0 when there is none.
[[gnu::always_inline]] inline size_t pastLineEnd(std::string_view text, size_t at)
{
    if (at < text.size() && text[at] == '\n') return at + 1;
    if (at + 1 < text.size() && text[at] == '\r' && text[at + 1] == '\n') return at + 2;
    return 0;
}

// Where the bytes from `at` that have `role` end. Eight at a time, as long
// as none is below `lowest` (a space for values, "!" for targets) or a DEL:
// all of those have the role. The first byte that is one of them is looked
// up on its own (a tab has the value role).
[[gnu::always_inline]] inline size_t endOfBytes(std::string_view text, size_t at, ByteRole role, uint8_t lowest)
{
    if constexpr (std::endian::native == std::endian::little) {
        using ByteWords::highs;
        using ByteWords::ones;
        while (text.size() - at >= 8) {
            const uint64_t word = ByteWords::wordAt(text, at);
            const uint64_t del = word ^ (ones * 0x7F);
            // The lowest bit set marks the first such byte; bits above it
            // may be wrong, and are not used.
            const uint64_t marks = ((word - ones * lowest) & ~word & highs) | ((del - ones) & ~del & highs);
            if (marks == 0) {
                at += 8;
                continue;
            }
            at += static_cast<size_t>(std::countr_zero(marks)) / 8;
            if (!(byteRoles[static_cast<unsigned char>(text[at])] & role)) return at;
            ++at;
        }
    }
    while (at < text.size() && (byteRoles[static_cast<unsigned char>(text[at])] & role)) ++at;
    return at;
}

// A field of a head being read, as offsets into it (no constructor: a head
// has room for many and uses few).
struct FieldSpan {
    size_t nameAt, nameSize, valueAt, valueSize;
};

// Heads with more fields than this are read by the general path.
constexpr size_t plainHeadFields = 64;

// Bytes of a head that become a string right where it is kept, instead of
// being copied there from one made for them.
struct HeadText {
    const char* at;
    size_t size;
    operator std::string() const { return std::string(at, size); }
};

// A field, or a request head without its fields, likewise.
struct FieldText {
    HeadText name, value;
    operator HTTPHeaders::Field() const { return {name, value}; }
};
struct RequestLineText {
    HeadText method, target, version;
    operator HTTPRequestHead() const { return {method, target, version, HTTPHeaders()}; }
};

}  // namespace

std::optional<Expected<HTTPBodyFraming, HTTPParseError>> HTTPMessageParser::readPlainHead(std::string_view view,
                                                                                          std::vector<Event>& events)
{
    // Every check is the general path's, made as the bytes go by; whatever
    // it would refuse, or has to look at twice, is left to it, so that its
    // errors stay the only ones.
    const size_t size = view.size();
    const bool isRequest = kind_ == Kind::request;
    std::string_view first, second, third;
    int64_t status = 0;
    size_t at = 0;
    if (isRequest) {
        at = endOfToken(view, at);
        if (at == 0 || at >= size || view[at] != ' ') return std::nullopt;
        first = view.substr(0, at);
        const size_t targetAt = ++at;
        at = endOfBytes(view, at, targetByte, '!');
        if (at == targetAt || at >= size || view[at] != ' ') return std::nullopt;
        second = view.substr(targetAt, at - targetAt);
        ++at;
        if (size - at < 8 || !isVersionOne(view.substr(at, 8))) return std::nullopt;
        third = view.substr(at, 8);
        at += 8;
    } else {
        // "HTTP/1.x 123" and a reason after a space, or none.
        if (size < 12 || !isVersionOne(view.substr(0, 8)) || view[8] != ' ') return std::nullopt;
        const auto digit = [&](size_t i) { return view[i] >= '0' && view[i] <= '9'; };
        if (view[9] < '1' || view[9] > '9' || !digit(10) || !digit(11)) return std::nullopt;
        status = (view[9] - '0') * 100 + (view[10] - '0') * 10 + (view[11] - '0');
        first = view.substr(0, 8);
        at = 12;
        if (at < size && view[at] == ' ') {
            const size_t reasonAt = ++at;
            at = endOfBytes(view, at, valueByte, ' ');
            third = view.substr(reasonAt, at - reasonAt);
        }
    }
    at = pastLineEnd(view, at);
    if (at == 0) return std::nullopt;

    FieldSpan fields[plainHeadFields];
    size_t count = 0;
    int hosts = 0;
    for (;;) {
        const size_t nameAt = at;
        at = endOfToken(view, at);
        if (at == nameAt) {
            // No name: the empty line that ends the head, or a line the
            // general path refuses.
            at = pastLineEnd(view, at);
            if (at == 0) return std::nullopt;
            break;
        }
        if (at >= size || view[at] != ':') return std::nullopt;
        const size_t nameSize = at - nameAt;
        ++at;
        while (at < size && (view[at] == ' ' || view[at] == '\t')) ++at;
        const size_t valueAt = at;
        at = endOfBytes(view, at, valueByte, ' ');
        size_t valueEnd = at;
        at = pastLineEnd(view, at);
        if (at == 0 || count == plainHeadFields) return std::nullopt;
        while (valueEnd > valueAt && (view[valueEnd - 1] == ' ' || view[valueEnd - 1] == '\t')) --valueEnd;
        if (isRequest && nameSize == 4 && HTTPHeaders::namesEqual(view.substr(nameAt, 4), "Host") && ++hosts > 1)
            return std::nullopt;
        fields[count++] = {nameAt, nameSize, valueAt, valueEnd - valueAt};
    }

    // The view stays valid: the buffer only changes between calls.
    consume(at);
    const auto text = [&](std::string_view part) { return HeadText{part.data(), part.size()}; };
    Event& event = isRequest ? events.emplace_back(Event::InPlace(), std::in_place_type<HTTPRequestHead>,
                                                   RequestLineText{text(first), text(second), text(third)})
                             : events.emplace_back(Event::InPlace(), std::in_place_type<HTTPResponseHead>);
    HTTPHeaders& headers = isRequest ? event.request().headers : event.response().headers;
    headers.fields.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        headers.fields.emplace_back(FieldText{{view.data() + fields[i].nameAt, fields[i].nameSize},
                                              {view.data() + fields[i].valueAt, fields[i].valueSize}});
    }
    Expected<HTTPBodyFraming, HTTPParseError> framing = HTTPBodyFraming::noBody();
    if (isRequest) {
        const HTTPRequestHead& head = event.request();
        if (!head.isConnect()) framing = head.bodyFraming();
    } else {
        HTTPResponseHead& head = event.response();
        head.version.assign(first);
        head.status = status;
        head.reason.assign(third);
        framing = responseFraming(head);
    }
    if (!framing) {
        events.pop_back();
        return framing;
    }
    event.framing_ = *framing;
    return framing;
}

std::vector<HTTPMessageParser::Event> HTTPMessageParser::finish()
{
    std::vector<Event> events;
    if (state_ == State::untilClose) pushEnd(events);
    state_ = State::head;
    offerUnderWay_ = false;
    buffer_.clear();
    readPos_ = 0;
    searched_ = 0;
    return events;
}

void HTTPMessageParser::readOn()
{
    if (state_ == State::tunnel) state_ = State::head;
}

std::string HTTPMessageParser::takeBuffer()
{
    std::string out(pending());
    if (state_ == State::tunnel) state_ = State::head;
    buffer_.clear();
    readPos_ = 0;
    searched_ = 0;
    return out;
}

}  // namespace zentrol

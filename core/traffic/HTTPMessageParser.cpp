#include "core/traffic/HTTPMessageParser.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/common/Numeric.h"
#include "core/common/UnicodeText.h"
#include "core/common/Utf8.h"

namespace zentrol {
namespace {

constexpr std::string_view crlf = "\r\n";
constexpr std::string_view crlfcrlf = "\r\n\r\n";

// Two scans of the whole text: find_first_of would look each byte up in the set.
bool hasLineBreak(std::string_view text)
{
    return text.find('\r') != std::string_view::npos || text.find('\n') != std::string_view::npos;
}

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
    if (isUpgraded_) {
        if (!bytes.empty()) events.push_back(Event::body(std::string(bytes)));
        return events;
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
            if (!pending().empty()) events.push_back(Event::body(std::string(pending())));
            consume(pending().size());
            step = Step::stop;
            break;
        }
        if (!step) return Unexpected{step.error()};
        if (*step == Step::stop) {
            // A read of a body passes through the buffer whole: once it is
            // all taken, the room it needed is let go instead of being held
            // by every connection for as long as it lasts.
            if (readPos_ == buffer_.size() && buffer_.capacity() > keptBufferBytes) {
                buffer_ = std::string();
                readPos_ = 0;
                searched_ = 0;
            }
            return events;
        }
    }
}

Expected<std::vector<HTTPMessageParser::Event>, HTTPParseError> HTTPMessageParser::parseTaking(std::string bytes)
{
    if (!bytes.empty() && pending().empty()) {
        const auto size = static_cast<int64_t>(bytes.size());
        const bool inBody = state_ == State::fixed || state_ == State::chunkData;
        // A body piece that leaves some of its body to come: the end and what
        // follows it are the general path's.
        if (isUpgraded_ || state_ == State::untilClose || (inBody && remaining_ > size)) {
            if (inBody) remaining_ -= size;
            std::vector<Event> events;
            events.push_back(Event::body(std::move(bytes)));
            return events;
        }
    }
    return parse(std::string_view(bytes));
}

HTTPMessageParser::StepResult HTTPMessageParser::headStep(std::vector<Event>& events)
{
    const std::string_view view = pending();
    const size_t end = view.find(crlfcrlf, searchStart(crlfcrlf.size()));
    if (end == std::string_view::npos) {
        if (view.size() > maxHeadBytes) return Unexpected{HTTPParseError::headTooLarge};
        consume(leadingLineBreaks(view));
        searched_ = pending().size();
        return Step::stop;
    }
    // The head's bytes leave the buffer before they are read, so an error
    // abandons them. (The view stays valid: the buffer only changes between
    // calls.)
    std::string_view head = view.substr(0, end);
    consume(end + crlfcrlf.size());
    head.remove_prefix(leadingLineBreaks(head));
    if (head.empty()) return Step::again;

    auto parsed = parseHead(head);
    if (!parsed) return Unexpected{parsed.error()};
    const bool isRequest = parsed->event.type() == Event::Type::requestHead;
    const bool interim = !isRequest && parsed->event.response().status >= 100 &&
                         parsed->event.response().status <= 199 && parsed->event.response().status != 101;
    const bool connect = isRequest && parsed->event.request().isConnect();
    const HTTPBodyFraming framing = parsed->framing;
    parsed->event.framing_ = framing;
    events.push_back(std::move(parsed->event));
    if (interim) return Step::again;
    if (connect) {
        // What follows belongs to the tunnel, however late it arrives.
        events.push_back(Event::end());
        state_ = State::tunnel;
        return Step::stop;
    }
    switch (framing.kind) {
    case HTTPBodyFraming::Kind::length:
        state_ = State::fixed;
        remaining_ = framing.length;
        return Step::again;
    case HTTPBodyFraming::Kind::chunked: state_ = State::chunkSize; return Step::again;
    case HTTPBodyFraming::Kind::untilClose: state_ = State::untilClose; return Step::again;
    case HTTPBodyFraming::Kind::none: break;
    }
    events.push_back(Event::end());
    if (!isUpgraded_) return Step::again;
    if (!pending().empty()) events.push_back(Event::body(std::string(pending())));
    consume(pending().size());
    return Step::stop;
}

HTTPMessageParser::StepResult HTTPMessageParser::bodyStep(std::vector<Event>& events, State next)
{
    const std::string_view view = pending();
    if (view.empty()) return Step::stop;
    const size_t take = static_cast<size_t>(std::min<int64_t>(remaining_, static_cast<int64_t>(view.size())));
    events.push_back(Event::body(std::string(view.substr(0, take))));
    consume(take);
    remaining_ -= static_cast<int64_t>(take);
    if (remaining_ == 0) {
        if (next == State::head) events.push_back(Event::end());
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
    events.push_back(Event::end());
    state_ = State::head;
    return Step::again;
}

namespace {

// The bytes of a head that its lines are read by.
enum ByteClass : uint8_t { ordinary, colon, blank, carriageReturn, lineFeed };

constexpr std::array<uint8_t, 256> byteClasses = [] {
    std::array<uint8_t, 256> classes{};
    classes[':'] = colon;
    classes[' '] = blank;
    classes['\t'] = blank;
    classes['\r'] = carriageReturn;
    classes['\n'] = lineFeed;
    return classes;
}();

// Whether every byte is ASCII, and how many line feeds there are, eight
// bytes at a time.
bool asciiLineFeeds(std::string_view text, size_t& lineFeeds)
{
    constexpr uint64_t highBits = 0x8080808080808080u;
    constexpr uint64_t lowBits = 0x7F7F7F7F7F7F7F7Fu;
    constexpr uint64_t feeds = 0x0A0A0A0A0A0A0A0Au;
    uint64_t seen = 0;
    size_t count = 0;
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        seen |= word;
        // A byte of `match` is zero exactly where the word holds a line feed.
        const uint64_t match = word ^ feeds;
        const uint64_t feedBits = ~(((match & lowBits) + lowBits) | match | lowBits);
        // One in the low bit of each such byte, summed into the top byte.
        count += static_cast<size_t>(((feedBits >> 7) * 0x0101010101010101u) >> 56);
    }
    for (; i < text.size(); ++i) {
        seen |= static_cast<unsigned char>(text[i]);
        count += text[i] == '\n';
    }
    lineFeeds = count;
    return (seen & highBits) == 0;
}

// The usual head, read in one pass: ASCII, every line ending in CRLF, no
// empty or folded line, every field a name without blanks, a colon and a
// value. Anything else (false) is read by readHeadLines(), which says what
// is wrong with it; what both accept they read alike.
bool readPlainHeadLines(std::string_view text, std::string_view& startLine, HTTPHeaders& headers)
{
    size_t lineFeeds = 0;
    if (!asciiLineFeeds(text, lineFeeds)) return false;
    const char* p = text.data();
    const char* const end = p + text.size();
    const auto* cr = static_cast<const char*>(std::memchr(p, '\r', text.size()));
    if (!cr) {
        if (lineFeeds > 0) return false;
        startLine = text;
        return true;
    }
    if (cr + 1 == end || cr[1] != '\n') return false;
    startLine = std::string_view(p, static_cast<size_t>(cr - p));
    headers.fields.reserve(lineFeeds);
    size_t lineEnds = 1;
    p = cr + 2;
    while (p < end) {
        const char* const name = p;
        while (p < end && byteClasses[static_cast<unsigned char>(*p)] == ordinary) ++p;
        if (p == end || *p != ':' || p == name) return false;
        const size_t nameSize = static_cast<size_t>(p - name);
        ++p;
        while (p < end && (*p == ' ' || *p == '\t')) ++p;
        const char* const value = p;
        // A line feed before the line's end is caught by the count below.
        if (p < end) {
            const auto* lineEnd = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(end - p)));
            p = lineEnd ? lineEnd : end;
        }
        const char* valueEnd = p;
        while (valueEnd > value && (valueEnd[-1] == ' ' || valueEnd[-1] == '\t')) --valueEnd;
        if (p < end) {
            if (*p != '\r' || p + 1 == end || p[1] != '\n') return false;
            p += 2;
            ++lineEnds;
        }
        headers.fields.push_back(
            {std::string(name, nameSize), std::string(value, static_cast<size_t>(valueEnd - value))});
    }
    // A line feed that ends no line is a stray one.
    return lineEnds == lineFeeds;
}

// Any head: its start line and fields, or what is wrong with a field line.
// `repaired` holds the text when it is not valid UTF-8.
std::optional<HTTPParseError> readHeadLines(std::string_view bytes, std::string& repaired, std::string_view& startLine,
                                            HTTPHeaders& headers)
{
    std::string_view text = bytes;
    if (!Utf8::isValid(bytes)) {
        repaired = Utf8::sanitized(bytes);
        text = repaired;
    }
    // Lines end in CRLF; a head without any ends them in bare LFs.
    const std::string_view separator = text.find(crlf) != std::string_view::npos ? crlf : std::string_view("\n");
    const size_t firstEnd = text.find(separator);
    startLine = text.substr(0, firstEnd);

    headers.fields.reserve(lineFeeds(text));
    std::string_view rest = firstEnd == std::string_view::npos ? std::string_view() : text.substr(firstEnd + separator.size());
    bool more = firstEnd != std::string_view::npos;
    while (more) {
        const size_t end = rest.find(separator);
        const std::string_view line = rest.substr(0, end);
        more = end != std::string_view::npos;
        if (more) rest.remove_prefix(end + separator.size());
        if (line.empty()) continue;
        // A line break inside a field would split it in two further on.
        if (line.front() == ' ' || line.front() == '\t' || hasLineBreak(line)) return HTTPParseError::malformedHeader;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) return HTTPParseError::malformedHeader;
        const std::string_view name = line.substr(0, colon);
        // White space in a name ("Transfer-Encoding\t:") would let a lenient
        // server read a framing field the proxy did not see.
        if (name.empty() || std::ranges::any_of(name, [](char c) { return c == ' ' || c == '\t'; }))
            return HTTPParseError::malformedHeader;
        headers.add(std::string(name), std::string(HTTPHeaders::trimmedPiece(line.substr(colon + 1))));
    }
    return std::nullopt;
}

}  // namespace

Expected<HTTPMessageParser::ParsedHead, HTTPParseError> HTTPMessageParser::parseHead(std::string_view bytes)
{
    std::string repaired;
    std::string_view startLine;
    HTTPHeaders headers;
    if (!readPlainHeadLines(bytes, startLine, headers)) {
        headers = HTTPHeaders();
        if (const auto error = readHeadLines(bytes, repaired, startLine, headers)) return Unexpected{*error};
    }

    if (hasLineBreak(startLine)) return Unexpected{HTTPParseError::malformedStartLine};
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

    if (kind_ == Kind::request) {
        if (partCount != 3 || parts[0].empty() || parts[1].empty())
            return Unexpected{HTTPParseError::malformedStartLine};
        if (!parts[2].starts_with("HTTP/1.")) return Unexpected{HTTPParseError::unsupportedVersion};
        HTTPRequestHead head{std::string(parts[0]), std::string(parts[1]), std::string(parts[2]), std::move(headers)};
        HTTPBodyFraming framing = HTTPBodyFraming::noBody();
        if (!head.isConnect()) {
            auto declared = head.bodyFraming();
            if (!declared) return Unexpected{declared.error()};
            framing = *declared;
        }
        return ParsedHead{Event::requestHead(std::move(head)), framing};
    }

    if (partCount < 2 || !parts[0].starts_with("HTTP/1.")) return Unexpected{HTTPParseError::malformedStartLine};
    const auto status = Numeric::parseDecimal(parts[1]);
    if (!status || *status < 100 || *status > 999) return Unexpected{HTTPParseError::malformedStartLine};
    std::string method = "GET";
    if (*status == 101 || *status >= 200) {
        if (!pendingMethods_.empty()) {
            method = std::move(pendingMethods_.front());
            pendingMethods_.pop_front();
        }
    } else if (!pendingMethods_.empty()) {
        method = pendingMethods_.front();
    }
    if (*status == 101 || (isMethod(method, "CONNECT") && *status >= 200 && *status <= 299)) isUpgraded_ = true;
    HTTPResponseHead head(std::string(parts[0]), *status, std::string(partCount == 3 ? parts[2] : ""),
                          std::move(headers));
    auto framing = head.bodyFraming(method);
    if (!framing) return Unexpected{framing.error()};
    return ParsedHead{Event::responseHead(std::move(head)), *framing};
}

std::vector<HTTPMessageParser::Event> HTTPMessageParser::finish()
{
    std::vector<Event> events;
    if (state_ == State::untilClose) events.push_back(Event::end());
    state_ = State::head;
    buffer_.clear();
    readPos_ = 0;
    searched_ = 0;
    return events;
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

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/traffic/HTTPMessageParser.h"

namespace zentrol {
namespace {

using namespace std::string_literals;

using Event = HTTPMessageParser::Event;
using Kind = HTTPMessageParser::Kind;

std::string describe(const Event& event)
{
    std::string fields;
    const auto list = [&](const HTTPHeaders& headers) {
        for (const auto& f : headers) fields += fmt::format(" [{}: {}]", f.name, f.value);
        return fields;
    };
    switch (event.type()) {
    case Event::Type::requestHead: {
        const auto& h = event.request();
        return fmt::format("request {} {} {}{}", h.method, h.target, h.version, list(h.headers));
    }
    case Event::Type::responseHead: {
        const auto& h = event.response();
        return fmt::format("response {} {} {}{}", h.version, h.status, h.reason, list(h.headers));
    }
    case Event::Type::body: return "body " + event.bytes();
    case Event::Type::end: return "end";
    }
    return {};
}

// What a parser makes of the pieces, fed one after another; adjacent body
// pieces are joined, since how a body is cut depends on how it arrives.
struct Outcome {
    std::vector<std::string> events;
    std::optional<HTTPParseError> error;
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* os)
{
    *os << "{";
    for (const auto& e : o.events) *os << " \"" << e << "\"";
    if (o.error) *os << " error " << rawValue(*o.error);
    *os << " }";
}

// `taking`: each piece is handed over as bytes the parser may keep.
Outcome parse(Kind kind, const std::vector<std::string>& pending, const std::vector<std::string_view>& pieces,
              bool taking = false)
{
    HTTPMessageParser parser(kind);
    for (const auto& method : pending) parser.noteRequest(method);
    Outcome outcome;
    const auto add = [&](const Event& e) {
        if (e.type() == Event::Type::body && !outcome.events.empty() && outcome.events.back().starts_with("body "))
            outcome.events.back() += e.bytes();
        else outcome.events.push_back(describe(e));
    };
    for (const auto piece : pieces) {
        auto events = taking ? parser.parseTaking(std::string(piece)) : parser.parse(piece);
        if (!events) {
            outcome.error = events.error();
            return outcome;
        }
        for (const auto& e : *events) add(e);
    }
    for (const auto& e : parser.finish()) add(e);
    return outcome;
}

struct ParseCase {
    const char* name;
    Kind kind;
    std::string input;
    Outcome expected;
    std::vector<std::string> pending = {};
};

// A head of more fields than most: 100 of them, the last two a pair.
ParseCase manyFields(Kind kind, const std::string& startLine, const std::string& described)
{
    ParseCase c{"a head of many fields", kind, startLine, {{described}}};
    for (int i = 0; i < 100; ++i) {
        c.input += fmt::format("X-{}: {}\r\n", i / 2, i);
        c.expected.events.back() += fmt::format(" [X-{}: {}]", i / 2, i);
    }
    c.input += "\r\n";
    c.expected.events.push_back("end");
    return c;
}

const std::vector<ParseCase>& cases()
{
    const auto req = Kind::request;
    const auto res = Kind::response;
    static const std::vector<ParseCase> all{
        {"a bodiless request", req, "GET / HTTP/1.1\r\nHost: a\r\n\r\n", {{"request GET / HTTP/1.1 [Host: a]", "end"}}},
        {"blank lines before a head", req, "\r\n\r\n\r\nGET / HTTP/1.1\r\nHost: a\r\n\r\n", {{"request GET / HTTP/1.1 [Host: a]", "end"}}},
        {"a value without a space", req, "GET / HTTP/1.1\r\nHost:a\r\nX:  b \t\r\n\r\n", {{"request GET / HTTP/1.1 [Host: a] [X: b]", "end"}}},
        {"bare line feeds", req, "GET / HTTP/1.1\nHost: a\nX: b\r\n\r\n", {{"request GET / HTTP/1.1 [Host: a] [X: b]", "end"}}},
        {"empty and blank values, and one with colons", req,
         "GET / HTTP/1.1\r\nX-Empty:\r\nX-Blank: \t \r\nX-Time:12:30:00\t\r\nHost: a\r\n\r\n",
         {{"request GET / HTTP/1.1 [X-Empty: ] [X-Blank: ] [X-Time: 12:30:00] [Host: a]", "end"}}},
        {"a value of UTF-8 text keeps other spaces than blanks", req, "GET / HTTP/1.1\r\nX:\u00a0caf\u00e9 \u00a0\r\nHost: a\r\n\r\n",
         {{"request GET / HTTP/1.1 [X: \u00a0caf\u00e9 \u00a0] [Host: a]", "end"}}},
        {"a value of bytes that are not UTF-8 is kept as it came", req, "GET / HTTP/1.1\r\nX: caf\xe9 \xff\r\n\r\n",
         {{"request GET / HTTP/1.1 [X: caf\xe9 \xff]", "end"}}},
        {"a tab inside a value", req, "GET / HTTP/1.1\r\nX: a\tb\r\n\r\n", {{"request GET / HTTP/1.1 [X: a\tb]", "end"}}},
        {"a head of bare line feeds", req, "GET / HTTP/1.1\nHost: a\n\n", {{"request GET / HTTP/1.1 [Host: a]", "end"}}},
        {"a head of bare line feeds ending in CR LF", req, "GET / HTTP/1.1\nHost: a\n\r\n", {{"request GET / HTTP/1.1 [Host: a]", "end"}}},
        {"a head of CR LF lines ending in a bare line feed", req, "GET / HTTP/1.1\r\nHost: a\r\n\nGET /2 HTTP/1.1\n\n",
         {{"request GET / HTTP/1.1 [Host: a]", "end", "request GET /2 HTTP/1.1", "end"}}},
        {"blank bare line feeds before a head", req, "\n\n\r\nGET / HTTP/1.1\n\n", {{"request GET / HTTP/1.1", "end"}}},
        {"a body after a head of bare line feeds", req, "POST / HTTP/1.1\nContent-Length: 2\n\nabGET /2 HTTP/1.1\n\n",
         {{"request POST / HTTP/1.1 [Content-Length: 2]", "body ab", "end", "request GET /2 HTTP/1.1", "end"}}},
        {"a list of equal lengths", req, "POST / HTTP/1.1\r\nContent-Length: 2, 2\r\nContent-Length: 2\r\n\r\nab",
         {{"request POST / HTTP/1.1 [Content-Length: 2, 2] [Content-Length: 2]", "body ab", "end"}}},
        {"a carriage return ending the last line", req, "GET / HTTP/1.1\r\nX: a\r\r\n\r\n", {{}, HTTPParseError::malformedHeader}},
        {"a request line alone", req, "GET / HTTP/1.1\r\n\r\n", {{"request GET / HTTP/1.1", "end"}}},
        {"a body of known length", req, "POST /p HTTP/1.0\r\nContent-Length: 5\r\n\r\nhello",
         {{"request POST /p HTTP/1.0 [Content-Length: 5]", "body hello", "end"}}},
        {"a chunked body with extensions and trailers", req,
         "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5;ext=1\r\nhello\r\n000000000000001\r\n!\r\n0\r\nX-Trailer: 1\r\n\r\n",
         {{"request POST / HTTP/1.1 [Transfer-Encoding: chunked]", "body hello!", "end"}}},
        {"pipelined requests", req,
         "GET /1 HTTP/1.1\r\n\r\nPOST /2 HTTP/1.1\r\nContent-Length: 2\r\n\r\nabGET /3 HTTP/1.1\r\n\r\n",
         {{"request GET /1 HTTP/1.1", "end", "request POST /2 HTTP/1.1 [Content-Length: 2]", "body ab", "end",
           "request GET /3 HTTP/1.1", "end"}}},
        {"a space in the version part", req, "GET / HTTP/1.1 x\r\n\r\n", {{}, HTTPParseError::malformedStartLine}},
        {"a version of two digits", req, "GET / HTTP/1.10\r\n\r\n", {{}, HTTPParseError::malformedStartLine}},
        {"a method that is no token", req, "G(T / HTTP/1.1\r\n\r\n", {{}, HTTPParseError::malformedStartLine}},
        {"a NUL in the target", req, "GET /a\0b HTTP/1.1\r\n\r\n"s, {{}, HTTPParseError::malformedStartLine}},
        {"a tab in the target", req, "GET /a\tb HTTP/1.1\r\n\r\n", {{}, HTTPParseError::malformedStartLine}},
        {"a DEL in the target", req, "GET /a\x7f HTTP/1.1\r\n\r\n", {{}, HTTPParseError::malformedStartLine}},
        {"a carriage return in the request line", req, "GET /a\rb HTTP/1.1\r\n\r\n", {{}, HTTPParseError::malformedStartLine}},
        {"two spaces", req, "GET  / HTTP/1.1\r\n\r\n", {{}, HTTPParseError::malformedStartLine}},
        {"a missing version", req, "GET /\r\n\r\n", {{}, HTTPParseError::malformedStartLine}},
        {"HTTP/2", req, "GET / HTTP/2.0\r\n\r\n", {{}, HTTPParseError::unsupportedVersion}},
        {"a folded line", req, "GET / HTTP/1.1\r\n Host: a\r\n\r\n", {{}, HTTPParseError::malformedHeader}},
        {"a name with a space", req, "GET / HTTP/1.1\r\nBad Name: x\r\n\r\n", {{}, HTTPParseError::malformedHeader}},
        // A server that trims it would read a framing field the proxy did not.
        {"a tab before the colon", req, "POST / HTTP/1.1\r\nTransfer-Encoding\t: chunked\r\n\r\n", {{}, HTTPParseError::malformedHeader}},
        {"a line without a colon", req, "GET / HTTP/1.1\r\nHost\r\n\r\n", {{}, HTTPParseError::malformedHeader}},
        {"an empty name", req, "GET / HTTP/1.1\r\n: x\r\n\r\n", {{}, HTTPParseError::malformedHeader}},
        {"a line feed ends a field line as CR LF does", req, "GET / HTTP/1.1\r\nX: a\nY: b\r\n\r\n",
         {{"request GET / HTTP/1.1 [X: a] [Y: b]", "end"}}},
        {"a carriage return alone starting a line", req, "GET / HTTP/1.1\r\n\rX: a\r\n\r\n", {{}, HTTPParseError::malformedHeader}},
        {"a carriage return inside a value", req, "GET / HTTP/1.1\r\nX: a\rb\r\nHost: h\r\n\r\n", {{}, HTTPParseError::malformedHeader}},
        {"a line feed ends the request line as CR LF does", req, "GET / HTTP/1.1\nX: y\r\nHost: h\r\n\r\n",
         {{"request GET / HTTP/1.1 [X: y] [Host: h]", "end"}}},
        {"a vertical tab after a name", req, "POST / HTTP/1.1\r\nTransfer-Encoding\x0b: chunked\r\n\r\n", {{}, HTTPParseError::malformedHeader}},
        {"a vertical tab before a name", req, "POST / HTTP/1.1\r\n\x0bTransfer-Encoding: chunked\r\n\r\n", {{}, HTTPParseError::malformedHeader}},
        {"a form feed after a name", req, "POST / HTTP/1.1\r\nContent-Length\x0c: 5\r\n\r\n", {{}, HTTPParseError::malformedHeader}},
        {"a file separator after a name", req, "POST / HTTP/1.1\r\nTransfer-Encoding\x1c: chunked\r\n\r\n", {{}, HTTPParseError::malformedHeader}},
        {"a unit separator before a name", req, "POST / HTTP/1.1\r\n\x1fTransfer-Encoding: chunked\r\n\r\n", {{}, HTTPParseError::malformedHeader}},
        {"a name with a byte that is no token", req, "GET / HTTP/1.1\r\nX(a): b\r\n\r\n", {{}, HTTPParseError::malformedHeader}},
        {"a name that is not ASCII", req, "GET / HTTP/1.1\r\nX-\u00c4: b\r\n\r\n", {{}, HTTPParseError::malformedHeader}},
        {"a NUL in a value", req, "GET / HTTP/1.1\r\nX: a\0b\r\n\r\n"s, {{}, HTTPParseError::malformedHeader}},
        {"a control byte in a value", req, "GET / HTTP/1.1\r\nX: a\x01b\r\n\r\n", {{}, HTTPParseError::malformedHeader}},
        {"a DEL in a value", req, "GET / HTTP/1.1\r\nX: a\x7f\r\n\r\n", {{}, HTTPParseError::malformedHeader}},
        {"a vertical tab ending a value", req, "GET / HTTP/1.1\r\nX: a\x0b\r\n\r\n", {{}, HTTPParseError::malformedHeader}},
        {"two Host fields", req, "GET / HTTP/1.1\r\nHost: a\r\nhost: b\r\n\r\n", {{}, HTTPParseError::malformedHeader}},
        {"two equal Host fields", req, "GET / HTTP/1.1\r\nHost: a\r\nHost: a\r\n\r\n", {{}, HTTPParseError::malformedHeader}},
        {"a length with a plus sign", req, "POST / HTTP/1.1\r\nContent-Length: +62\r\n\r\n", {{}, HTTPParseError::badContentLength}},
        {"a negative length", req, "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", {{}, HTTPParseError::badContentLength}},
        {"a length in hexadecimal", req, "POST / HTTP/1.1\r\nContent-Length: 0x5\r\n\r\n", {{}, HTTPParseError::badContentLength}},
        {"a length past 64 bits", req, "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", {{}, HTTPParseError::badContentLength}},
        {"chunked, then gzip", req, "POST / HTTP/1.1\r\nTransfer-Encoding: chunked, gzip\r\n\r\n", {{}, HTTPParseError::unsupportedTransferEncoding}},
        {"conflicting lengths", req, "POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", {{}, HTTPParseError::badContentLength}},
        {"a 16-digit chunk size", req, "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0000000000000001\r\n", {{}, HTTPParseError::badChunk}},
        {"a negative chunk size", req, "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n-5\r\n", {{}, HTTPParseError::badChunk}},
        {"chunk data too long", req, "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab\r\n", {{}, HTTPParseError::badChunk}},
        {"a response of known length", res, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", {{"response HTTP/1.1 200 OK [Content-Length: 2]", "body ok", "end"}}},
        {"a response read until close", res, "HTTP/1.1 200\r\n\r\nabc", {{"response HTTP/1.1 200 ", "body abc", "end"}}},
        {"an interim response", res, "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
         {{"response HTTP/1.1 100 Continue", "response HTTP/1.1 200 OK [Content-Length: 2]", "body ok", "end"}}},
        {"an answer to HEAD", res, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n",
         {{"response HTTP/1.1 200 OK [Content-Length: 10]", "end", "response HTTP/1.1 204 No Content", "end"}}, {"HEAD", "GET"}},
        {"a switch of protocols", res, "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n\r\nxyz\r\n\r\n",
         {{"response HTTP/1.1 101 Switching Protocols [Upgrade: websocket]", "end", "body xyz\r\n\r\n"}}},
        {"an answer to CONNECT", res, "HTTP/1.1 200 Connection Established\r\n\r\nxyz",
         {{"response HTTP/1.1 200 Connection Established", "end", "body xyz"}}, {"CONNECT"}},
        {"HTTP/2 response", res, "HTTP/2 200 OK\r\n\r\n", {{}, HTTPParseError::malformedStartLine}},
        {"a status below 100", res, "HTTP/1.1 99 X\r\n\r\n", {{}, HTTPParseError::malformedStartLine}},
        {"a status of four digits", res, "HTTP/1.1 1000 X\r\n\r\n", {{}, HTTPParseError::malformedStartLine}},
        {"a status with a sign", res, "HTTP/1.1 +20 X\r\n\r\n", {{}, HTTPParseError::malformedStartLine}},
        {"a response version with more after it", res, "HTTP/1.1x 200 OK\r\n\r\n", {{}, HTTPParseError::malformedStartLine}},
        {"a NUL in a reason", res, "HTTP/1.1 200 O\0K\r\n\r\n"s, {{}, HTTPParseError::malformedStartLine}},
        {"a response of bare line feeds", res, "HTTP/1.1 200 OK\nContent-Length: 2\nX: a\n\nok",
         {{"response HTTP/1.1 200 OK [Content-Length: 2] [X: a]", "body ok", "end"}}},
        {"a bare line feed inside a response's CR LF head", res, "HTTP/1.1 200 OK\r\nX: a\nContent-Length: 2\r\n\r\nok",
         {{"response HTTP/1.1 200 OK [X: a] [Content-Length: 2]", "body ok", "end"}}},
        {"a response field name with a vertical tab", res, "HTTP/1.1 200 OK\r\nTransfer-Encoding\x0b: chunked\r\n\r\n", {{}, HTTPParseError::malformedHeader}},
        {"a NUL in a response value", res, "HTTP/1.1 200 OK\r\nX: a\0\r\n\r\n"s, {{}, HTTPParseError::malformedHeader}},
        {"a response length with a plus sign", res, "HTTP/1.1 200 OK\r\nContent-Length: +2\r\n\r\nok", {{}, HTTPParseError::badContentLength}},
        {"a bare carriage return in a response", res, "HTTP/1.1 200 OK\r\nX: a\rContent-Length: 2\r\n\r\nok", {{}, HTTPParseError::malformedHeader}},
        {"two Host fields in a response are only fields", res, "HTTP/1.1 204 No Content\r\nHost: a\r\nHost: b\r\n\r\n",
         {{"response HTTP/1.1 204 No Content [Host: a] [Host: b]", "end"}}},
        manyFields(req, "GET / HTTP/1.1\r\n", "request GET / HTTP/1.1"),
        manyFields(res, "HTTP/1.1 204 No Content\r\n", "response HTTP/1.1 204 No Content"),
    };
    return all;
}

TEST(HTTPMessageParser, GivesTheSameEventsWhereverItsInputIsSplit)
{
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        // An error discards the events of its own call, so with an error
        // only the error is the same for every split.
        const auto same = [&](Outcome outcome) {
            if (c.expected.error) outcome.events.clear();
            return outcome;
        };
        for (const bool taking : {false, true}) {
            SCOPED_TRACE(taking ? "taking the bytes" : "viewing the bytes");
            ASSERT_EQ(same(parse(c.kind, c.pending, {c.input}, taking)), c.expected);
            for (size_t at = 1; at < c.input.size(); ++at) {
                const std::string_view input = c.input;
                EXPECT_EQ(same(parse(c.kind, c.pending, {input.substr(0, at), input.substr(at)}, taking)), c.expected)
                    << "split at " << at;
            }
            std::vector<std::string_view> bytes;
            for (size_t i = 0; i < c.input.size(); ++i) bytes.push_back(std::string_view(c.input).substr(i, 1));
            EXPECT_EQ(same(parse(c.kind, c.pending, bytes, taking)), c.expected) << "byte by byte";
        }
    }
}

// What one read completed before a head that cannot be read stays whole.
TEST(HTTPMessageParser, KeepsTheMessagesAheadOfAMalformedOne)
{
    const std::string good = "GET /a HTTP/1.1\r\nHost: a\r\n\r\n";
    const struct {
        const char* name;
        std::string bad;
        HTTPParseError error;
    } cases[] = {
        {"a length with a plus sign", "POST / HTTP/1.1\r\nHost: a\r\nContent-Length: +5\r\n\r\nhello", HTTPParseError::badContentLength},
        {"conflicting lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", HTTPParseError::badContentLength},
        {"a coding after chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked, gzip\r\n\r\n", HTTPParseError::unsupportedTransferEncoding},
        {"two Host fields", "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", HTTPParseError::malformedHeader},
        {"a control byte in a long value", "GET / HTTP/1.1\r\nX: 0123456789abcdef\x01\r\n\r\n", HTTPParseError::malformedHeader},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HTTPMessageParser parser(Kind::request);
        std::vector<Event> events;
        EXPECT_EQ(parser.parse(good + c.bad, events), c.error);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(describe(events[0]), "request GET /a HTTP/1.1 [Host: a]");
        EXPECT_EQ(events[1].type(), Event::Type::end);
    }
}

// Long values and targets are read several bytes at a time: one byte of
// each kind, at every place in them, is still refused or kept as it is.
TEST(HTTPMessageParser, JudgesEveryByteOfALongValueTargetAndReason)
{
    const std::string plain = "0123456789abcdefghij";
    const auto wholeAndByByte = [](Kind kind, const std::string& input, const Outcome& expected) {
        EXPECT_EQ(parse(kind, {}, {input}), expected);
        std::vector<std::string_view> bytes;
        for (size_t i = 0; i < input.size(); ++i) bytes.push_back(std::string_view(input).substr(i, 1));
        EXPECT_EQ(parse(kind, {}, bytes), expected) << "byte by byte";
    };
    for (size_t at = 0; at < plain.size(); ++at) {
        for (const char bad : {'\0', '\x01', '\x0b', '\r', '\x1f', '\x7f'}) {
            std::string text = plain;
            text[at] = bad;
            SCOPED_TRACE(fmt::format("byte {:#x} at {}", static_cast<unsigned char>(bad), at));
            wholeAndByByte(Kind::request, "GET / HTTP/1.1\r\nX: " + text + "\r\nHost: a\r\n\r\n",
                           {{}, HTTPParseError::malformedHeader});
            wholeAndByByte(Kind::response, "HTTP/1.1 204 " + text + "\r\n\r\n", {{}, HTTPParseError::malformedStartLine});
            if (bad != '\r') {
                wholeAndByByte(Kind::request, "GET /" + text + " HTTP/1.1\r\n\r\n", {{}, HTTPParseError::malformedStartLine});
            }
        }
        for (const char good : {'\t', ' ', '!', '~', '\x80', '\xff'}) {
            std::string text = plain;
            text[at] = good;
            SCOPED_TRACE(fmt::format("byte {:#x} at {}", static_cast<unsigned char>(good), at));
            // Blanks around a value are not part of it.
            const size_t from = text.find_first_not_of(" \t"), to = text.find_last_not_of(" \t");
            wholeAndByByte(Kind::request, "GET / HTTP/1.1\r\nX: " + text + "\r\n\r\n",
                           {{fmt::format("request GET / HTTP/1.1 [X: {}]", text.substr(from, to + 1 - from)), "end"}});
            wholeAndByByte(Kind::response, "HTTP/1.1 204 " + text + "\r\n\r\n", {{"response HTTP/1.1 204 " + text, "end"}});
            if (good != '\t' && good != ' ') {
                wholeAndByByte(Kind::request, "GET /" + text + " HTTP/1.1\r\n\r\n",
                               {{fmt::format("request GET /{} HTTP/1.1", text), "end"}});
            }
        }
    }
    // A tab in a target is no target byte, wherever it is.
    wholeAndByByte(Kind::request, "GET /0123456789\tabcdef HTTP/1.1\r\n\r\n", {{}, HTTPParseError::malformedStartLine});
}

TEST(HTTPMessageParser, AHeadArrivesOnlyWithItsLastByte)
{
    const std::string head = "GET / HTTP/1.1\r\nHost: a\r\n\r\n";
    HTTPMessageParser parser(Kind::request);
    for (size_t i = 0; i + 1 < head.size(); ++i) EXPECT_TRUE(parser.parse(head.substr(i, 1))->empty());
    EXPECT_EQ(parser.parse("\n")->size(), 2u);
    EXPECT_TRUE(parser.isIdle());
}

TEST(HTTPMessageParser, LimitsTheHeadTheTrailersAndTheChunkSizeLine)
{
    HTTPMessageParser head(Kind::request);
    EXPECT_TRUE(head.parse(std::string(65536, 'a'))->empty());
    EXPECT_EQ(head.parse("a").error(), HTTPParseError::headTooLarge);

    HTTPMessageParser large(Kind::request);
    const std::string longHead = "GET / HTTP/1.1\r\nX: " + std::string(70000, 'v') + "\r\n\r\n";
    EXPECT_EQ(large.parse(longHead)->size(), 2u) << "a whole head arriving at once is accepted";

    HTTPMessageParser chunk(Kind::request);
    ASSERT_TRUE(chunk.parse("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"));
    EXPECT_TRUE(chunk.parse(std::string(1024, '0'))->empty());
    EXPECT_EQ(chunk.parse("0").error(), HTTPParseError::badChunk);

    HTTPMessageParser trailers(Kind::request);
    ASSERT_TRUE(trailers.parse("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n"));
    EXPECT_TRUE(trailers.parse(std::string(65536, 't'))->empty());
    EXPECT_EQ(trailers.parse("t").error(), HTTPParseError::headTooLarge);
}

TEST(HTTPMessageParser, KeepsTheBytesAfterAConnectHeadForTheTunnel)
{
    HTTPMessageParser parser(Kind::request);
    const auto events = parser.parse("CONNECT server:443 HTTP/1.1\r\n\r\n\x16\x03\x01\r\n\r\nhello");
    ASSERT_EQ(events->size(), 2u);
    EXPECT_TRUE((*events)[0].request().isConnect());
    EXPECT_FALSE(parser.isIdle());
    EXPECT_EQ(parser.takeBuffer(), "\x16\x03\x01\r\n\r\nhello");
    EXPECT_TRUE(parser.isIdle());

    // Bytes that arrive later are kept too, even when they read as a request.
    HTTPMessageParser later(Kind::request);
    ASSERT_EQ(later.parse("CONNECT server:80 HTTP/1.1\r\n\r\n")->size(), 2u);
    EXPECT_TRUE(later.parse("GET / HTTP/1.1\r\n\r\n")->empty());
    EXPECT_TRUE(later.parse("\x16\x03")->empty());
    EXPECT_EQ(later.takeBuffer(), "GET / HTTP/1.1\r\n\r\n\x16\x03");
    EXPECT_TRUE(later.isIdle());
}

// A parser that waits after an offer to switch protocols reads nothing past
// the offer's end, whole or in pieces, until it is told the connection
// stayed HTTP; a parser that doesn't wait, or an HTTP/1.0 head, reads on.
TEST(HTTPMessageParser, AParserThatWaitsAfterAnOfferKeepsWhatFollowsUnread)
{
    const std::string next = "GET /next HTTP/1.1\r\nHost: a\r\n\r\n";
    struct Case {
        std::string name;
        std::string offer;
        std::string body;
    };
    for (const Case& c : std::vector<Case>{
             {"no body", "GET /ws HTTP/1.1\r\nConnection: upgrade\r\nUpgrade: websocket\r\n\r\n", ""},
             {"a body of known length", "POST /ws HTTP/1.1\r\nupgrade: h2c\r\nContent-Length: 2\r\n\r\nok", "ok"},
             {"a chunked body", "POST /ws HTTP/1.1\r\nUpgrade: h2c\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n",
              "ok"},
         }) {
        SCOPED_TRACE(c.name);
        const std::string stream = c.offer + next + "\x81\x02hi";
        for (const bool byByte : {false, true}) {
            HTTPMessageParser parser(Kind::request, HTTPMessageParser::AfterUpgradeOffer::wait);
            std::vector<Event> events;
            if (byByte)
                for (const char byte : stream) ASSERT_FALSE(parser.parse(std::string_view(&byte, 1), events));
            else
                ASSERT_FALSE(parser.parse(stream, events));
            std::vector<std::string> read;
            std::string body;
            for (const auto& event : events) {
                if (event.type() == Event::Type::body) body += event.bytes();
                else read.push_back(describe(event).substr(0, 12));
            }
            EXPECT_EQ(read, (std::vector<std::string>{c.offer.substr(0, 1) == "G" ? "request GET " : "request POST", "end"}));
            EXPECT_EQ(body, c.body);
            EXPECT_TRUE(parser.waitsAfterRequest());
            EXPECT_FALSE(parser.holdsPartialHead());
            EXPECT_EQ(parser.takeBuffer(), next + "\x81\x02hi");
        }
        // Declined: what was kept is the next request.
        HTTPMessageParser declined(Kind::request, HTTPMessageParser::AfterUpgradeOffer::wait);
        ASSERT_EQ(declined.parse(c.offer + next)->size(), c.body.empty() ? 2u : 3u);
        EXPECT_TRUE(declined.parse("GET /third HTTP/1.1\r\n\r\n")->empty());
        declined.readOn();
        const auto rest = declined.parse("");
        ASSERT_EQ(rest->size(), 4u);
        EXPECT_EQ((*rest)[0].request().target, "/next");
        EXPECT_EQ((*rest)[2].request().target, "/third");
        EXPECT_FALSE(declined.waitsAfterRequest());
    }
    const std::string offer = "GET /ws HTTP/1.1\r\nConnection: upgrade\r\nUpgrade: websocket\r\n\r\n";
    HTTPMessageParser reading(Kind::request);
    EXPECT_EQ(reading.parse(offer + next)->size(), 4u);
    HTTPMessageParser old(Kind::request, HTTPMessageParser::AfterUpgradeOffer::wait);
    EXPECT_EQ(old.parse("GET /ws HTTP/1.0\r\nConnection: upgrade\r\nUpgrade: websocket\r\n\r\n" + next)->size(), 4u);
    HTTPMessageParser plain(Kind::request, HTTPMessageParser::AfterUpgradeOffer::wait);
    EXPECT_EQ(plain.parse(next + next)->size(), 4u);
}

TEST(HTTPMessageParser, ConsumesOnePendingMethodPerFinalResponse)
{
    HTTPMessageParser parser(Kind::response);
    parser.noteRequest("GET");
    parser.noteRequest("HEAD");
    ASSERT_TRUE(parser.parse("HTTP/1.1 100 Continue\r\n\r\n"));
    EXPECT_EQ(parser.pendingMethods().size(), 2u);
    ASSERT_TRUE(parser.parse("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"));
    EXPECT_EQ(parser.pendingMethods(), (std::deque<std::string>{"HEAD"}));
}

TEST(HTTPMessageParser, PassesEverythingThroughAfterAnUpgrade)
{
    HTTPMessageParser parser(Kind::response);
    ASSERT_TRUE(parser.parse("HTTP/1.1 101 Switching Protocols\r\n\r\n"));
    EXPECT_TRUE(parser.isUpgraded());
    const auto events = parser.parse("HTTP/1.1 200 OK\r\n\r\n");
    ASSERT_EQ(events->size(), 1u);
    EXPECT_EQ((*events)[0], Event::body("HTTP/1.1 200 OK\r\n\r\n"));
    EXPECT_TRUE(parser.parse("")->empty());
}

TEST(HTTPMessageParser, ReadsUntilCloseUntilFinished)
{
    HTTPMessageParser parser(Kind::response);
    ASSERT_TRUE(parser.parse("HTTP/1.1 200 OK\r\n\r\nab"));
    EXPECT_TRUE(parser.readsUntilClose());
    EXPECT_EQ(parser.finish(), std::vector<Event>{Event::end()});
    EXPECT_FALSE(parser.readsUntilClose());
    EXPECT_TRUE(parser.finish().empty());
}

}  // namespace
}  // namespace zentrol

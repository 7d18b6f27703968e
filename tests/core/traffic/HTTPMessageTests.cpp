#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/traffic/HTTPBodyEncoder.h"
#include "core/traffic/HTTPRequestHead.h"
#include "core/traffic/HTTPResponseHead.h"
#include "core/traffic/HTTPStatus.h"

namespace zentrol {
namespace {

using Framing = HTTPBodyFraming;

HTTPHeaders headers(std::initializer_list<HTTPHeaders::Field> fields) { return HTTPHeaders(fields); }

TEST(HTTPHeaders, SetReplacesTheFirstFieldInPlaceAndDropsLaterOnes)
{
    auto h = headers({{"a", "1"}, {"B", "2"}, {"A", "3"}});
    h.set("b", "9");
    EXPECT_EQ(h, headers({{"a", "1"}, {"B", "9"}, {"A", "3"}}));
    h = headers({{"a", "1"}, {"B", "2"}, {"A", "3"}});
    h.set("A", "x");
    EXPECT_EQ(h, headers({{"a", "x"}, {"B", "2"}}));
    h.set("New", "n");
    EXPECT_EQ(h.fields.back(), (HTTPHeaders::Field{"New", "n"}));
}

TEST(HTTPHeaders, LookupsIgnoreTheCaseOfNamesAndKeepOrderAndDuplicates)
{
    const auto h = headers({{"Set-Cookie", "a=1"}, {"set-cookie", "b=2"}, {"Connection", " Keep-Alive ,, Upgrade\t"}});
    EXPECT_EQ(h.firstValue("SET-COOKIE"), "a=1");
    EXPECT_EQ(h.values("set-cookie"), (std::vector<std::string>{"a=1", "b=2"}));
    EXPECT_EQ(h.tokens("connection"), (std::vector<std::string>{"keep-alive", "upgrade"}));
    EXPECT_TRUE(h.contains("CONNECTION"));
    EXPECT_FALSE(h.contains("Host"));
    EXPECT_EQ(h.byteCount(), (10 + 3 + 4) + (10 + 3 + 4) + (10 + 23 + 4));
    auto removed = h;
    removed.remove("SET-cookie");
    EXPECT_EQ(removed, headers({{"Connection", " Keep-Alive ,, Upgrade\t"}}));
}

TEST(HTTPHeaders, NamesAreEqualWhenOnlyTheCaseOfTheirLettersDiffers)
{
    struct Case {
        std::string_view a, b;
        bool equal;
    };
    // Pairs one bit apart that are not letters, and letters outside ASCII,
    // stay apart.
    const Case cases[] = {
        {"X-Api-Key", "x-API-key", true}, {"te", "TE", true}, {"", "", true},
        {"[", "{", false},                {"@", "`", false},  {"^", "~", false},
        {"\xC3\x84", "\xC3\xA4", false}, {"ab", "a", false}, {"a1", "a2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
        EXPECT_EQ(HTTPHeaders::namesEqual(c.a, c.b), c.equal);
        EXPECT_EQ(HTTPHeaders::namesEqual(c.b, c.a), c.equal);
    }
    // Pieces lose ASCII and other spaces around them alike.
    EXPECT_EQ(HTTPHeaders::trimmedPiece(" \t keep-alive\t "), "keep-alive");
    EXPECT_EQ(HTTPHeaders::trimmedPiece("\u00a0 close \u00a0"), "close");
    EXPECT_EQ(HTTPHeaders::trimmedPiece(" caf\u00e9 "), "caf\u00e9");
    EXPECT_EQ(HTTPHeaders::trimmedPiece(" \t "), "");
}

TEST(HTTPHeaders, EncodeAsAListOfNamedFields)
{
    const nlohmann::json json = headers({{"A", "1"}, {"a", "2"}});
    EXPECT_EQ(json.dump(), R"({"fields":[{"name":"A","value":"1"},{"name":"a","value":"2"}]})");
}

struct FramingCase {
    const char* name;
    HTTPHeaders headers;
    std::optional<Framing> request;  // nothing: an error
    std::optional<HTTPParseError> requestError;
    std::optional<Framing> response;
    std::optional<HTTPParseError> responseError;
};

TEST(HTTPBodyFraming, RequestsAndResponsesAreDelimitedByTheirFields)
{
    const auto bad = HTTPParseError::badContentLength;
    const auto unsupported = HTTPParseError::unsupportedTransferEncoding;
    const std::vector<FramingCase> cases{
        {"gzip then chunked", headers({{"Transfer-Encoding", "gzip, chunked"}}), Framing::chunked(), {}, Framing::chunked(), {}},
        {"chunked then gzip", headers({{"Transfer-Encoding", "chunked, gzip"}}), {}, unsupported, Framing::untilClose(), {}},
        {"any case", headers({{"Transfer-Encoding", "Chunked"}}), Framing::chunked(), {}, Framing::chunked(), {}},
        {"tokens of all fields", headers({{"Transfer-Encoding", "gzip"}, {"transfer-encoding", "chunked"}}), Framing::chunked(), {}, Framing::chunked(), {}},
        {"empty transfer coding", headers({{"Transfer-Encoding", ""}}), {}, unsupported, Framing::untilClose(), {}},
        {"chunked wins over a length", headers({{"Transfer-Encoding", "chunked"}, {"Content-Length", "10"}}), Framing::chunked(), {}, Framing::chunked(), {}},
        {"repeated in one field", headers({{"Content-Length", "5, 5"}}), Framing::bytes(5), {}, Framing::bytes(5), {}},
        {"repeated fields", headers({{"Content-Length", "5"}, {"Content-Length", "5"}}), Framing::bytes(5), {}, Framing::bytes(5), {}},
        {"conflicting", headers({{"Content-Length", "5"}, {"Content-Length", "6"}}), {}, bad, {}, bad},
        {"plus sign", headers({{"Content-Length", "+7"}}), {}, bad, {}, bad},
        {"a space inside", headers({{"Content-Length", "1 0"}}), {}, bad, {}, bad},
        {"spaces and tabs around it", headers({{"Content-Length", " \t5\t , 5 "}}), Framing::bytes(5), {}, Framing::bytes(5), {}},
        {"a no-break space after it", headers({{"Content-Length", "5\xc2\xa0"}}), {}, bad, {}, bad},
        {"an ideographic space before it", headers({{"Content-Length", "\xe3\x80\x80" "5"}}), {}, bad, {}, bad},
        {"negative", headers({{"Content-Length", "-1"}}), {}, bad, {}, bad},
        {"letters", headers({{"Content-Length", "abc"}}), {}, bad, {}, bad},
        {"two numbers", headers({{"Content-Length", "5 5"}}), {}, bad, {}, bad},
        {"a blank piece", headers({{"Content-Length", "5, "}}), {}, bad, {}, bad},
        {"overflow", headers({{"Content-Length", "9223372036854775808"}}), {}, bad, {}, bad},
        {"zero", headers({{"Content-Length", "0"}}), Framing::noBody(), {}, Framing::noBody(), {}},
        {"empty value", headers({{"Content-Length", ""}}), Framing::noBody(), {}, Framing::untilClose(), {}},
        {"nothing declared", headers({}), Framing::noBody(), {}, Framing::untilClose(), {}},
        {"a length named in any case", headers({{"cONTENT-lENGTH", "5"}}), Framing::bytes(5), {}, Framing::bytes(5), {}},
        // Only letters match in another case: a CR is no "-".
        {"a CR for the dash of the name", headers({{"Content\rLength", "5"}}), Framing::noBody(), {}, Framing::untilClose(), {}},
        {"a name one byte longer", headers({{"Content-Lengths", "5"}}), Framing::noBody(), {}, Framing::untilClose(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto request = HTTPRequestHead{"POST", "/", "HTTP/1.1", c.headers}.bodyFraming();
        if (c.request) EXPECT_EQ(*request, *c.request);
        else EXPECT_EQ(request.error(), c.requestError);
        const auto response = HTTPResponseHead("HTTP/1.1", 200, "OK", c.headers).bodyFraming("GET");
        if (c.response) EXPECT_EQ(*response, *c.response);
        else EXPECT_EQ(response.error(), c.responseError);
    }
}

TEST(HTTPBodyFraming, ResponsesWithoutABodyIgnoreTheirFields)
{
    const auto chunked = headers({{"Transfer-Encoding", "chunked"}, {"Content-Length", "100"}});
    const auto frame = [&](int64_t status, const char* method) {
        return *HTTPResponseHead("HTTP/1.1", status, "", chunked).bodyFraming(method);
    };
    EXPECT_EQ(frame(200, "head"), Framing::noBody());
    EXPECT_EQ(frame(204, "GET"), Framing::noBody());
    EXPECT_EQ(frame(304, "GET"), Framing::noBody());
    EXPECT_EQ(frame(101, "GET"), Framing::noBody());
    EXPECT_EQ(frame(200, "CONNECT"), Framing::noBody());
    EXPECT_EQ(frame(407, "CONNECT"), Framing::chunked());
}

TEST(HTTPResponseHead, WritesItsStatusLineEvenWithoutAReason)
{
    EXPECT_EQ(HTTPResponseHead("HTTP/1.1", 418).serialized(), "HTTP/1.1 418 \r\n\r\n");
    EXPECT_EQ(HTTPResponseHead("HTTP/1.1", 404, std::nullopt, headers({{"a", "b"}})).serialized(),
              "HTTP/1.1 404 Not Found\r\na: b\r\n\r\n");
    EXPECT_EQ((HTTPRequestHead{"GET", "http://x/", "HTTP/1.0", headers({{"Host", "x"}})}.serialized()),
              "GET http://x/ HTTP/1.0\r\nHost: x\r\n\r\n");
}

TEST(HTTPResponseHead, ALocalReplyIsPlainTextWithAnExactLength)
{
    const auto [head, body] = HTTPResponseHead::localReply(508, "ok", {{"Extra", "1"}, {"Extra", "2"}});
    EXPECT_EQ(body, "ok");
    EXPECT_EQ(head.serialized(),
              "HTTP/1.1 508 Loop Detected\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 2\r\n"
              "Connection: close\r\nX-Zentrol: local\r\nExtra: 1\r\nExtra: 2\r\n\r\n");
    EXPECT_EQ(HTTPResponseHead::localReply(400, "Zentrol couldn’t").first.headers.firstValue("Content-Length"), "18");
}

TEST(HTTPStatus, ReasonPhrasesComeFromTheTableOnly)
{
    EXPECT_EQ(HTTPStatus::reasonPhrase(413), "Content Too Large");
    EXPECT_EQ(HTTPStatus::reasonPhrase(431), "Request Header Fields Too Large");
    for (int64_t code : {202, 203, 205, 418, 0, -1}) EXPECT_EQ(HTTPStatus::reasonPhrase(code), "") << code;
}

TEST(HTTPHeads, EncodeWithTheirFieldNames)
{
    const nlohmann::json request = HTTPRequestHead{"GET", "/", "HTTP/1.1", {}};
    EXPECT_EQ(request.dump(), R"({"headers":{"fields":[]},"method":"GET","target":"/","version":"HTTP/1.1"})");
    const nlohmann::json response = HTTPResponseHead("HTTP/1.1", 200);
    EXPECT_EQ(response.dump(), R"({"headers":{"fields":[]},"reason":"OK","status":200,"version":"HTTP/1.1"})");
}

TEST(HTTPBodyEncoder, WritesOneChunkWithALowerCaseHexSize)
{
    EXPECT_EQ(HTTPBodyEncoder::chunk(std::string(26, 'x')), "1a\r\n" + std::string(26, 'x') + "\r\n");
    EXPECT_EQ(HTTPBodyEncoder::chunk(""), "");
    EXPECT_EQ(HTTPBodyEncoder::lastChunk, "0\r\n\r\n");
}

}  // namespace
}  // namespace zentrol

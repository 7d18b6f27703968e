// HAR and curl export, and the compose editor's text.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/traffic/ComposeRequest.h"
#include "core/traffic/CurlExporter.h"
#include "core/traffic/RequestBodyNotes.h"
#include "core/traffic/HARExporter.h"

namespace zentrol {
namespace {

using ordered = nlohmann::ordered_json;

Date exportAt(double seconds) { return Date::fromTimeIntervalSince1970(seconds); }

// 2025-01-31T08:15:02.417Z
constexpr double started = 1738311302.417;

ProxyFlow exportFlow(std::string method, ProxyTarget target, HTTPHeaders headers = {}, std::string body = {})
{
    HTTPRequestHead head{std::move(method), target.path, "HTTP/1.1", std::move(headers)};
    ProxyFlow f(7, std::move(target), std::move(head), FlowState::waiting(), exportAt(started));
    f.requestBodySize = static_cast<int64_t>(body.size());
    f.requestBody = SharedBytes(std::move(body));
    return f;
}

ProxyFlow completed(ProxyFlow f, HTTPResponseHead response, std::string body)
{
    f.response = std::move(response);
    f.responseBodySize = static_cast<int64_t>(body.size());
    f.responseBody = SharedBytes(std::move(body));
    f.state = FlowState::completed();
    f.timings.upstreamConnected = exportAt(started + 0.0123456);
    f.timings.requestSent = exportAt(started + 0.0133456);
    f.timings.firstResponseByte = exportAt(started + 0.1);
    f.timings.end = exportAt(started + 0.25);
    return f;
}

// The document's keys in the order they are written.
std::vector<std::string> keys(const ordered& object)
{
    std::vector<std::string> out;
    for (const auto& [key, value] : object.items()) out.push_back(key);
    return out;
}

ordered exported(const std::vector<ProxyFlow>& flows)
{
    const auto text = HARExporter::exportFlows(flows, "2.4.1");
    EXPECT_TRUE(text);
    return ordered::parse(text.value_or("null"));
}

TEST(HARExporter, EmptyDocument)
{
    const std::string expected = "{\n"
                                 "  \"log\": {\n"
                                 "    \"creator\": {\n"
                                 "      \"name\": \"Zentrol\",\n"
                                 "      \"version\": \"2.4.1\"\n"
                                 "    },\n"
                                 "    \"entries\": [],\n"
                                 "    \"version\": \"1.2\"\n"
                                 "  }\n"
                                 "}";
    EXPECT_EQ(HARExporter::exportFlows({}, "2.4.1"), expected);
    EXPECT_EQ(HARExporter::exportFlows({exportFlow("connect", ProxyTarget("https", "h", 443, ""))}, "2.4.1"), expected)
        << "tunnels are left out";
}

TEST(HARExporter, CompletedExchange)
{
    ProxyFlow f = completed(
        exportFlow("post", ProxyTarget("https", "api.example", 8443, "/search?q=a+b&x"),
             {{"Host", "api.example:8443"}, {"Content-Type", "application/x-www-form-urlencoded"},
              {"Cookie", "sid=1; theme=dark"}},
             "name=J%C3%BCrg&ok"),
        HTTPResponseHead("HTTP/1.1", 302, "Found",
                         {{"Content-Type", "text/plain"}, {"Location", "https://api.example/next"},
                          {"Set-Cookie", "id=7; Path=/"}}),
        "moved");
    const ordered har = exported({f});
    ASSERT_EQ(har["log"]["entries"].size(), 1u);
    const ordered& entry = har["log"]["entries"][0];

    EXPECT_EQ(keys(entry), (std::vector<std::string>{"cache", "request", "response", "startedDateTime", "time", "timings"}));
    EXPECT_EQ(keys(entry["request"]), (std::vector<std::string>{"bodySize", "cookies", "headers", "headersSize",
                                                                "httpVersion", "method", "postData", "queryString", "url"}));
    EXPECT_EQ(keys(entry["timings"]),
              (std::vector<std::string>{"blocked", "connect", "dns", "receive", "send", "ssl", "wait"}));

    EXPECT_EQ(entry["startedDateTime"], "2025-01-31T08:15:02.417Z");
    EXPECT_EQ(entry["time"], 250.0);
    EXPECT_EQ(entry["cache"], ordered::object());
    EXPECT_EQ(entry["request"]["method"], "POST");
    EXPECT_EQ(entry["request"]["url"], "https://api.example:8443/search?q=a+b&x");
    EXPECT_EQ(entry["request"]["queryString"], ordered::parse(R"([{"name":"q","value":"a b"},{"name":"x","value":""}])"));
    EXPECT_EQ(entry["request"]["cookies"],
              ordered::parse(R"([{"name":"sid","value":"1"},{"name":"theme","value":"dark"}])"));
    EXPECT_EQ(entry["request"]["headers"].size(), 3u);
    EXPECT_EQ(entry["request"]["headersSize"], -1);
    EXPECT_EQ(entry["request"]["bodySize"], 17);
    EXPECT_EQ(entry["request"]["postData"], ordered::parse(R"({"mimeType":"application/x-www-form-urlencoded",
        "params":[{"name":"name","value":"Jürg"},{"name":"ok","value":""}],"text":"name=J%C3%BCrg&ok"})"));

    const ordered& response = entry["response"];
    EXPECT_EQ(response["status"], 302);
    EXPECT_EQ(response["statusText"], "Found");
    EXPECT_EQ(response["cookies"], ordered::parse(R"([{"name":"id","value":"7"}])")) << "attributes are dropped";
    EXPECT_EQ(response["redirectURL"], "https://api.example/next");
    EXPECT_EQ(response["content"], ordered::parse(R"({"mimeType":"text/plain","size":5,"text":"moved"})"));

    EXPECT_EQ(entry["timings"]["connect"], 12.346);
    EXPECT_EQ(entry["timings"]["send"], 1.0);
    EXPECT_EQ(entry["timings"]["wait"], 86.654);
    EXPECT_EQ(entry["timings"]["receive"], 150.0);
    for (const char* never : {"blocked", "dns", "ssl"}) EXPECT_EQ(entry["timings"][never], -1) << never;

    const std::string text = *HARExporter::exportFlows({f}, "2.4.1");
    EXPECT_NE(text.find("\"connect\": 12.346,"), std::string::npos);
    EXPECT_NE(text.find("\"redirectURL\": \"https://api.example/next\""), std::string::npos) << "slashes unescaped";
}

TEST(HARExporter, PhasesAreWholeMicroseconds)
{
    ProxyFlow f = exportFlow("GET", ProxyTarget("http", "h", 80, "/"));
    f.timings.upstreamConnected = exportAt(started + 0.0123456);
    EXPECT_EQ(HARExporter::phaseMilliseconds("Connect", f), 12.346);
    EXPECT_EQ(HARExporter::phaseMilliseconds("Wait", f), 0) << "a missing phase";
    f.timings.reusedConnection = true;
    EXPECT_EQ(HARExporter::entry(f).timings.connect, -1);
}

TEST(HARExporter, FlowsWithoutResponses)
{
    ProxyFlow waiting = exportFlow("GET", ProxyTarget("https", "h", 443, "/a"));
    const auto entry = HARExporter::entry(waiting);
    EXPECT_EQ(entry.response.status, 0);
    EXPECT_EQ(entry.response.statusText, "");
    EXPECT_EQ(entry.response.httpVersion, "HTTP/1.1");
    EXPECT_TRUE(entry.response.headers.empty());
    EXPECT_EQ(entry.time, 0) << "no end yet";
    EXPECT_EQ(entry.request.url, "https://h/a");
    EXPECT_FALSE(entry.request.postData) << "an empty body has no postData";
    EXPECT_FALSE(entry.comment);

    ProxyFlow failed = waiting;
    failed.state = FlowState::failed("Zentrol couldn’t reach “h”.");
    const ordered har = exported({failed, waiting});
    EXPECT_EQ(har["log"]["entries"][0]["comment"], "Zentrol couldn’t reach “h”.");
    EXPECT_FALSE(har["log"]["entries"][1].contains("comment"));
    EXPECT_FALSE(har["log"]["entries"][1].contains("serverIPAddress"));
}

TEST(HARExporter, BinaryAndTruncatedBodies)
{
    ProxyFlow f = completed(exportFlow("POST", ProxyTarget("http", "h", 80, "/up"), {{"Content-Type", "image/png"}},
                                 std::string("\x89PNG\r\n\x1a\n\xff", 9)),
                            HTTPResponseHead("HTTP/1.1", 200, "OK", {}), std::string("\x1f\x8b\x08", 3));
    f.bodiesTruncated = true;
    f.responseBodySize = 1000;
    const auto entry = HARExporter::entry(f);
    ASSERT_TRUE(entry.request.postData);
    EXPECT_EQ(entry.request.postData->text, "iVBORw0KGgr/");
    EXPECT_EQ(entry.request.postData->encoding, "base64");
    EXPECT_FALSE(entry.request.postData->params);
    EXPECT_EQ(entry.response.content.text, "H4sI");
    EXPECT_EQ(entry.response.content.encoding, "base64");
    EXPECT_EQ(entry.response.content.comment, "Body truncated by Zentrol");
    EXPECT_EQ(entry.response.content.size, 1000);
    EXPECT_EQ(entry.response.content.mimeType, "");

    f.request.edit().headers = {};
    EXPECT_EQ(HARExporter::entry(f).request.postData->mimeType, "application/octet-stream");
}

// A body the exchange ended before is said to be cut, on the request, and
// its size is what came; a whole one carries no comment.
TEST(HARExporter, ACutRequestBodyIsSaidOnTheRequest)
{
    ProxyFlow f = completed(exportFlow("POST", ProxyTarget("http", "h", 80, "/up"), {{"Content-Length", "445"}}, "0123456789"),
                            HTTPResponseHead("HTTP/1.1", 413, "Content Too Large", {}), "");
    f.requestBodySize = 10;
    EXPECT_FALSE(HARExporter::entry(f).request.comment);
    f.requestBodyCut = true;
    const auto entry = HARExporter::entry(f);
    EXPECT_EQ(entry.request.comment, "Body cut short: the exchange ended before it did");
    EXPECT_EQ(entry.request.bodySize, 10);
    ASSERT_TRUE(entry.request.postData);
    EXPECT_EQ(entry.request.postData->text, "0123456789");
    const auto document = nlohmann::json::parse(*HARExporter::exportFlows({f}, "1.0"));
    EXPECT_EQ(document["log"]["entries"][0]["request"]["comment"], "Body cut short: the exchange ended before it did");
}

TEST(HARExporter, NoNumberWithoutAJSONForm)
{
    ProxyFlow f = exportFlow("GET", ProxyTarget("http", "h", 80, "/"));
    f.timings.end = exportAt(std::nan(""));
    EXPECT_EQ(HARExporter::exportFlows({f}, "1"), std::nullopt);
}

std::vector<std::string> arguments(const std::string& command)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t end = command.find(" \\\n  ", start);
        out.push_back(command.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return out;
        start = end + 5;
    }
}

TEST(CurlExporter, Arguments)
{
    const ProxyTarget target("https", "h", 443, "/p?q=1");
    EXPECT_EQ(CurlExporter::command(target, {"GET", "/p?q=1", "HTTP/1.1", {}}, ""), "curl \\\n  'https://h/p?q=1'");

    const HTTPHeaders json{{"Host", "h"}, {"Content-Type", "application/json"}, {"Content-Length", "7"}};
    EXPECT_EQ(arguments(CurlExporter::command(target, {"post", "/p", "HTTP/1.1", json}, R"({"a":1})")),
              (std::vector<std::string>{"curl", "-X 'POST'", "'https://h/p?q=1'", "-H 'Content-Type: application/json'",
                                        R"(--data-raw '{"a":1}')"}));
    EXPECT_EQ(arguments(CurlExporter::command(target, {"GET", "/", "HTTP/1.1", {}}, "x"))[1], "-X 'GET'");
    EXPECT_EQ(arguments(CurlExporter::command(target, {"head", "/", "HTTP/1.1", {}}, "x"))[1], "--head");

    const HTTPHeaders mixed{{"X-Note", "it's"},     {"Accept-Encoding", "gzip, br"}, {"Connection", "keep-alive"},
                            {"TE", "trailers"},     {"x-note", "again"},             {"Proxy-Connection", "close"},
                            {"Upgrade", "h2c"},     {"Keep-Alive", "5"},             {"Transfer-Encoding", "chunked"}};
    EXPECT_EQ(arguments(CurlExporter::command(ProxyTarget("http", "h", 8080, "/"), {"GET", "/", "HTTP/1.1", mixed}, "")),
              (std::vector<std::string>{"curl", "'http://h:8080/'", R"(-H 'X-Note: it'\''s')",
                                        "-H 'Accept-Encoding: gzip, br'", "-H 'x-note: again'", "--compressed"}));
}

// A body that went chunked is sent chunked again, so curl adds no length
// the request never had; without a body to send the field would promise
// chunks that never come.
TEST(CurlExporter, AChunkedBodyIsSentChunkedAgain)
{
    const ProxyTarget target("http", "h", 80, "/up");
    const HTTPRequestHead chunked{"POST", "/up", "HTTP/1.1", {{"Transfer-Encoding", "gzip, chunked"}, {"X-A", "1"}}};
    EXPECT_EQ(arguments(CurlExporter::command(target, chunked, "hello")),
              (std::vector<std::string>{"curl", "-X 'POST'", "'http://h/up'", "-H 'Transfer-Encoding: gzip, chunked'",
                                        "-H 'X-A: 1'", "--data-raw 'hello'"}));
    EXPECT_EQ(arguments(CurlExporter::command(target, chunked, "")),
              (std::vector<std::string>{"curl", "-X 'POST'", "'http://h/up'", "-H 'X-A: 1'"}));
}

TEST(CurlExporter, BodiesNeverNameFiles)
{
    const ProxyTarget target("http", "h", 80, "/");
    const HTTPRequestHead post{"POST", "/", "HTTP/1.1", {}};
    EXPECT_EQ(arguments(CurlExporter::command(target, post, "@/home/me/.ssh/id_ed25519")).back(),
              "--data-raw '@/home/me/.ssh/id_ed25519'");
    EXPECT_EQ(arguments(CurlExporter::command(target, post, std::string("\xFF\xFE\x00", 3))).back(),
              "--data-binary @request-body.bin  # binary body (3 bytes) not inlined");
    EXPECT_EQ(arguments(CurlExporter::command(target, post, std::string("a\0b", 3))).back(),
              "--data-binary @request-body.bin  # binary body (3 bytes) not inlined");
}

// Words every POSIX shell and a paste carry unchanged: bytes a terminal
// would act on or a paste would change are printed by printf from octal
// escapes, and nothing holds a NUL.
TEST(CurlExporter, EveryByteReachesTheCommandQuoted)
{
    const ProxyTarget target("http", "h", 80, "/");
    struct Case {
        const char* name;
        HTTPHeaders headers;
        std::string body;
        std::vector<std::string> tail;  // the last arguments
    };
    const std::vector<Case> cases{
        {"an empty value", {{"X-Empty", ""}}, "", {"-H 'X-Empty;'"}},
        {"latin-1 bytes", {{"X-Name", "caf\xE9"}}, "", {R"x(-H 'X-Name: caf'"$(printf '\351')")x"}},
        {"UTF-8 stays as it is", {{"X-Name", "café"}}, "", {"-H 'X-Name: café'"}},
        {"control bytes and quotes", {{"X-Odd", "a\x1B[2J'\\\x7F"}}, "", {R"x(-H 'X-Odd: a'"$(printf '\033')"'[2J'\''\'"$(printf '\177')")x"}},
        {"a C1 control", {{"X-Odd", "a\xC2\x9B" "1m"}}, "", {R"x(-H 'X-Odd: a'"$(printf '\302\233')"'1m')x"}},
        {"a body with CRLF", {}, "a\r\nb\n", {"--data-raw 'a'\"$(printf '\\015')\"'\nb\n'"}},
        {"a body with LF only", {}, "a\nb", {"--data-raw 'a\nb'"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto args = arguments(CurlExporter::command(target, {"POST", "/", "HTTP/1.1", c.headers}, c.body));
        ASSERT_GE(args.size(), c.tail.size());
        EXPECT_EQ(std::vector<std::string>(args.end() - static_cast<long>(c.tail.size()), args.end()), c.tail);
    }

    // A NUL can't be carried: the header is left out and the command says so.
    const std::string nul = CurlExporter::command(target, {"GET", "/", "HTTP/1.1", {{"X", std::string("a\0b", 3)}}}, "");
    EXPECT_EQ(nul, "curl \\\n  'http://h/'\n# The header “X” isn’t copied: it holds a NUL byte, which no command line "
                   "can carry.");
    // Nor can a comment be ended early by a name.
    const std::string odd =
        CurlExporter::command(target, {"GET", "/", "HTTP/1.1", {{std::string("X\rrm -rf ~\0", 11), "v"}}}, "");
    EXPECT_EQ(odd.substr(odd.find('#')), "# The header “X\\x0Drm -rf ~\\x00” isn’t copied: it holds a NUL byte, which no "
                                         "command line can carry.");
}

// Repeat sends the kept bytes as a whole body, so it says what the curl
// command says of a body it can't send as it went, in its own name.
TEST(RequestBodyNotes, RepeatSaysWhatItSendsOfABodyNotWhole)
{
    ProxyFlow flow(1, ProxyTarget("http", "h", 80, "/up"), {"POST", "/up", "HTTP/1.1", {{"Content-Length", "445"}}},
                   FlowState::completed(), Date::fromTimeIntervalSince1970(0));
    flow.requestBody = SharedBytes(std::string("0123456789"));
    flow.requestBodySize = 10;
    EXPECT_EQ(RequestBodyNotes::forRepeat(flow), std::vector<std::string>{}) << "a whole body";
    flow.requestBodyCut = true;
    EXPECT_EQ(RequestBodyNotes::forRepeat(flow),
              std::vector<std::string>{"The request’s body was cut short after 10 bytes, and no request can send a "
                                       "body that stops part way: Repeat sends those bytes as a whole body."});
    flow.requestBody = SharedBytes();
    flow.requestBodySize = 0;
    EXPECT_EQ(RequestBodyNotes::forRepeat(flow),
              std::vector<std::string>{"The request’s body was cut short before any of it came, and no request can "
                                       "send a body that stops part way: Repeat sends none of it."});
    flow.requestBodyCut = false;
    flow.requestBody = SharedBytes(std::string("abc"));
    flow.requestBodySize = 9;
    EXPECT_EQ(RequestBodyNotes::forRepeat(flow),
              std::vector<std::string>{"The request body (9 bytes) was kept only in part: Repeat sends its first 3 bytes."});
}

TEST(CurlExporter, SaysWhatItCannotRepeatOfTheBody)
{
    const ProxyTarget target("http", "h", 80, "/up");
    const HTTPRequestHead post{"POST", "/up", "HTTP/1.1", {}};
    ProxyFlow flow(1, target, post, FlowState::completed(), Date::fromTimeIntervalSince1970(0));
    flow.requestBodySize = 12'582'912;
    EXPECT_EQ(CurlExporter::command(flow),
              "curl \\\n  -X 'POST' \\\n  'http://h/up'\n# The request body (12582912 bytes) wasn’t kept, so this "
              "command sends none of it.");
    flow.requestBody = SharedBytes(std::string("abc"));
    EXPECT_EQ(CurlExporter::command(flow),
              "curl \\\n  -X 'POST' \\\n  'http://h/up' \\\n  --data-raw 'abc'\n# The request body (12582912 bytes) was "
              "kept only in part: this command sends its first 3 bytes.");
    flow.requestBodySize = 3;
    EXPECT_EQ(CurlExporter::command(flow), "curl \\\n  -X 'POST' \\\n  'http://h/up' \\\n  --data-raw 'abc'");
    // No program takes an argument this long: the body isn't inlined.
    const std::string cut(8 * 1024 * 1024, 'a');
    flow.requestBody = SharedBytes(cut);
    flow.requestBodySize = 12'582'912;
    EXPECT_EQ(CurlExporter::command(flow),
              "curl \\\n  -X 'POST' \\\n  'http://h/up' \\\n  --data-binary @request-body.bin  # body (8388608 bytes) "
              "too long to inline\n# The request body (12582912 bytes) was kept only in part: its first 8388608 bytes "
              "are all there is to send.");
    flow.requestBody = SharedBytes(std::string(131072, 'a'));
    flow.requestBodySize = 131072;
    EXPECT_TRUE(arguments(CurlExporter::command(flow)).back().starts_with("--data-binary @request-body.bin"));
    flow.requestBody = SharedBytes(std::string(131071, 'a'));
    flow.requestBodySize = 131071;
    EXPECT_TRUE(arguments(CurlExporter::command(flow)).back().starts_with("--data-raw 'aaa"));
    // A body the exchange ended before can't be sent as it was: the command
    // says so, whatever of it was kept.
    flow.request = HTTPRequestHead{"POST", "/up", "HTTP/1.1", {{"Content-Length", "445"}}};
    flow.requestBodyCut = true;
    flow.requestBody = SharedBytes(std::string("0123456789"));
    flow.requestBodySize = 10;
    EXPECT_EQ(CurlExporter::command(flow),
              "curl \\\n  -X 'POST' \\\n  'http://h/up' \\\n  --data-raw '0123456789'\n# The request’s body was cut "
              "short after 10 bytes, and no command can send a body that stops part way: this command sends those "
              "bytes as a whole body.");
    flow.requestBody = SharedBytes(std::string("01234"));
    EXPECT_EQ(CurlExporter::command(flow),
              "curl \\\n  -X 'POST' \\\n  'http://h/up' \\\n  --data-raw '01234'\n# The request’s body was cut short "
              "after 10 bytes, and no command can send a body that stops part way.\n# The request body (10 bytes) was "
              "kept only in part: this command sends its first 5 bytes.");
    flow.requestBody = SharedBytes();
    flow.requestBodySize = 1;
    EXPECT_EQ(CurlExporter::command(flow),
              "curl \\\n  -X 'POST' \\\n  'http://h/up'\n# The request’s body was cut short after 1 byte, and no command "
              "can send a body that stops part way.\n# The request body (1 byte) wasn’t kept, so this command sends "
              "none of it.");
    flow.requestBodySize = 0;
    EXPECT_EQ(CurlExporter::command(flow),
              "curl \\\n  -X 'POST' \\\n  'http://h/up'\n# The request’s body was cut short before any of it came, and "
              "no command can send a body that stops part way: this command sends none of it.");
    flow.requestBodyCut = false;
    flow.request = HTTPRequestHead{"POST", "/up", "HTTP/1.1", {}};
    // A GET whose body was let go of still says it had one.
    flow.request = HTTPRequestHead{"GET", "/up", "HTTP/1.1", {}};
    flow.requestBody = SharedBytes();
    flow.requestBodySize = 10;
    EXPECT_EQ(arguments(CurlExporter::command(flow))[1], "-X 'GET'");
}

ComposeRequest::Parsed parsed(const ComposeRequest::Result& result)
{
    EXPECT_TRUE(result) << "failed to parse";
    return result ? *result : ComposeRequest::Parsed{};
}

ComposeRequest::Failure failure(const ComposeRequest::Result& result)
{
    EXPECT_FALSE(result) << "parsed";
    return result ? ComposeRequest::Failure{} : result.error();
}

TEST(ComposeRequest, Parses)
{
    const auto bare = parsed(ComposeRequest::parse("GET https://MyHost"));
    EXPECT_EQ(bare.target, ProxyTarget("https", "myhost", 443, "/"));
    EXPECT_EQ(bare.request, (HTTPRequestHead{"GET", "https://myhost/", "HTTP/1.1", {{"Host", "myhost"}}}));
    EXPECT_EQ(bare.body, "");

    const auto post = parsed(ComposeRequest::parse("post http://h:8080/api\n\n{\"a\":1}"));
    EXPECT_EQ(post.request.method, "POST");
    EXPECT_EQ(post.request.headers, (HTTPHeaders{{"Host", "h:8080"}, {"Content-Length", "7"}}));
    EXPECT_EQ(post.body, R"({"a":1})");

    EXPECT_EQ(parsed(ComposeRequest::parse("PUT http://h/x")).request.headers.firstValue("Content-Length"), "0");
    EXPECT_FALSE(parsed(ComposeRequest::parse("DELETE http://h/x\nContent-Length: 5")).request.headers.contains(
        "Content-Length"));

    const auto typed = parsed(ComposeRequest::parse(
        "GET http://h/\r\nhost: other\r\nX-A: 1\r\n  \r\nTransfer-Encoding: chunked\r\nHost: again\r\n\r\n\n"));
    EXPECT_EQ(typed.request.headers, (HTTPHeaders{{"host", "h"}, {"X-A", "1"}, {"Content-Length", "1"}}));
    EXPECT_EQ(typed.body, "\n") << "a third line feed is a one-byte body";
}

TEST(ComposeRequest, AVersionAfterTheURLIsNotPartOfThePath)
{
    const auto pasted = parsed(ComposeRequest::parse("GET http://h/x HTTP/1.1\nAccept: */*"));
    EXPECT_EQ(pasted.target.path, "/x");
    EXPECT_EQ(pasted.request.target, "http://h/x");
    EXPECT_EQ(parsed(ComposeRequest::parse("GET http://h/x  HTTP/1.0 ")).target.path, "/x");
    for (const char* spaced : {"GET http://h/x y", "GET http://h/a b HTTP/1.1", "GET http://h/x\tHTTP/1.1x",
                               "GET http://h/x\u00a0y", "GET http://h/x\ry"})
        EXPECT_EQ(failure(ComposeRequest::parse(spaced)), ComposeRequest::Failure::badURL()) << spaced;
}

TEST(ComposeRequest, Failures)
{
    using Failure = ComposeRequest::Failure;
    for (const char* text : {"GET /path", "CONNECT h:443", "GET ftp://h/", "GET HTTP/1.1"})
        EXPECT_EQ(failure(ComposeRequest::parse(text)), Failure::badURL()) << text;
    for (const char* text : {"GET", "M-SEARCH http://h/", "\nGET http://h/", "", "  \n"})
        EXPECT_EQ(failure(ComposeRequest::parse(text)), Failure::missingRequestLine()) << text;
    for (const char* line : {"X Y: 1", ": 1", "NoColon", " \t: 1"})
        EXPECT_EQ(failure(ComposeRequest::parse(std::string("GET http://h/\n") + line)), Failure::badHeader(line))
            << line;
}

TEST(ComposeRequest, RawTextRoundTrips)
{
    ProxyFlow f(1, ProxyTarget("https", "h", 443, "/p?q=1"),
                HTTPRequestHead{"post", "/p?q=1", "HTTP/1.1",
                                {{"Host", "h"}, {"Content-Length", "3"}, {"Proxy-Connection", "keep-alive"}, {"Accept", "*/*"}}},
                FlowState::completed(), exportAt(0));
    f.requestBody = SharedBytes(std::string("a\xFF" "b"));
    EXPECT_EQ(ComposeRequest::rawText(f), "POST https://h/p?q=1\nAccept: */*\n\na\uFFFDb");
    f.requestBody = SharedBytes(std::string("abc"));
    const auto again = parsed(ComposeRequest::parse(ComposeRequest::rawText(f)));
    EXPECT_EQ(again.request, (HTTPRequestHead{"POST", "https://h/p?q=1", "HTTP/1.1",
                                              {{"Accept", "*/*"}, {"Host", "h"}, {"Content-Length", "3"}}}));
    EXPECT_EQ(again.target, f.target);
    EXPECT_EQ(again.body, "abc");

    f.requestBody = SharedBytes();
    EXPECT_EQ(ComposeRequest::rawText(f), "POST https://h/p?q=1\nAccept: */*\n\n") << "the empty line is always there";
}

}  // namespace
}  // namespace zentrol

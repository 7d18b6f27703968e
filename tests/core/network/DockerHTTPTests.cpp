#include <gtest/gtest.h>

#include "core/network/docker/DockerAPI.h"
#include "core/network/docker/DockerHTTP.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

TEST(DockerHTTP, RequestBytes)
{
    EXPECT_EQ(DockerHTTP::request("GET", "/containers/json?all=1"),
              "GET /containers/json?all=1 HTTP/1.1\r\nHost: docker\r\nUser-Agent: Zentrol\r\n"
              "Accept: application/json\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(DockerHTTP::request("POST", "/containers/abc/start"),
              "POST /containers/abc/start HTTP/1.1\r\nHost: docker\r\nUser-Agent: Zentrol\r\n"
              "Accept: application/json\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(DockerHTTP::request("post", "/x").find("Content-Length"), std::string::npos);
}

TEST(DockerHTTP, StatusLines)
{
    const auto r = DockerHTTP::parse("HTTP/1.1 204 No Content\r\n\r\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 204);
    EXPECT_TRUE(r->headers.empty());
    EXPECT_EQ(r->body, "");
    EXPECT_EQ(DockerHTTP::parse("HTTP/1.0  200\r\n\r\nx")->status, 200);
    EXPECT_EQ(DockerHTTP::parse("HTTP/1.1 +201 Created\r\n\r\n")->status, 201);
    for (const char* bad : {"HTTP/1.1\r\n\r\n", "HTTP/1.1 2OO OK\r\n\r\n", "HTTPS/1.1 200 OK\r\n\r\n",
                            "HTTP/1.1 200 OK\r\n", "", "HTTP/1.1 99999999999999999999 OK\r\n\r\n"})
        EXPECT_FALSE(DockerHTTP::parse(bad)) << bad;
}

TEST(DockerHTTP, HeadersAndContentLength)
{
    const auto r = DockerHTTP::parse("HTTP/1.1 200 OK\r\nContent-Type:  Application/JSON \r\nX-Empty:\r\n"
                                     "junk line\r\nContent-Length: 2\r\n\r\n[]trailing");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->headers.at("content-type"), "Application/JSON");
    EXPECT_EQ(r->headers.at("x-empty"), "");
    EXPECT_EQ(r->body, "[]");
    EXPECT_EQ(DockerHTTP::parse("HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\nabc")->body, "abc");
    EXPECT_EQ(DockerHTTP::parse("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\nabc")->body, "");
    EXPECT_EQ(DockerHTTP::parse("HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\nabc")->body, "abc");
    EXPECT_EQ(DockerHTTP::parse("HTTP/1.1 200 OK\r\nContent-Length: x\r\n\r\nabc")->body, "abc");
    EXPECT_EQ(DockerHTTP::parse("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nContent-Length: 1\r\n\r\nabc")->body,
              "a");
}

TEST(DockerHTTP, ChunkedBodies)
{
    const auto r = DockerHTTP::parse("HTTP/1.1 200 OK\r\nTRANSFER-ENCODING: Chunked\r\n\r\n"
                                     "3;ext=1\r\nabc\r\nA\r\n0123456789\r\n0\r\nTrailer: x\r\n\r\n");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "abc0123456789");

    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"", ""},
        {"3\r\nabc\r\n", "abc"},  // no final chunk: the bytes seen
        {"3\r\nabc\r\n2\r\nde", "abcde"},
        {"3\r\nabc", "abc"},  // final CR LF missing after the data is not examined
        {"abc", std::nullopt},  // no size line at all
        {"3\r\nabc\r\nxyz", "abc"},  // a tail without CR LF after some output
        {"-3\r\nabc\r\n", std::nullopt},
        {"zz\r\nabc\r\n", std::nullopt},
        {";ext\r\nabc\r\n", std::nullopt},
        {"9\r\nabc\r\n", std::nullopt},
        {"ffffffffffffffff\r\nabc\r\n", std::nullopt},
        {"7fffffffffffffff\r\nabc\r\n", std::nullopt},
        {"10000000000000000\r\nabc\r\n", std::nullopt},
        {" 3 \r\nabc\r\n0\r\n\r\n", "abc"},
        {"+3\r\nabc\r\n0\r\n\r\n", "abc"},
    };
    for (const auto& [body, expected] : cases) EXPECT_EQ(DockerHTTP::decodeChunked(body), expected) << body;

    EXPECT_FALSE(DockerHTTP::parse("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffff\r\nx"));
}

TEST(DockerAPI, ContainerIDsArePlainLowerCaseHex)
{
    const std::string hex64(64, 'a');
    EXPECT_TRUE(DockerAPI::isValidContainerID("0123456789ab"));
    EXPECT_TRUE(DockerAPI::isValidContainerID(hex64));
    for (const std::string& bad :
         {std::string("0123456789a"), hex64 + "a", std::string("0123456789AB"), std::string("0123456789ab/"),
          std::string("0123456789a."), std::string("0123456789ab cd"), std::string("0123456789ab?x=1"),
          std::string("\xEF\xBC\x90\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93" "0123456789")})
        EXPECT_FALSE(DockerAPI::isValidContainerID(bad)) << bad;
}

TEST(DockerAPI, PathsAndTitles)
{
    const std::string id = "0123456789ab";
    EXPECT_EQ(DockerAPI::statsPath(id), "/containers/0123456789ab/stats?stream=false&one-shot=true");
    EXPECT_EQ(DockerAPI::actionPath(id, DockerContainerAction::start), "/containers/0123456789ab/start");
    EXPECT_EQ(DockerAPI::actionPath(id, DockerContainerAction::stop), "/containers/0123456789ab/stop?t=10");
    EXPECT_EQ(DockerAPI::actionPath(id, DockerContainerAction::restart), "/containers/0123456789ab/restart?t=10");
    EXPECT_EQ(DockerAPI::statsPath("../../x"), std::nullopt);
    EXPECT_EQ(DockerAPI::actionPath("ABC", DockerContainerAction::start), std::nullopt);
    EXPECT_EQ(title(DockerContainerAction::restart), "Restart");
    EXPECT_EQ(fromRawValue<DockerContainerAction>("STOP"), std::nullopt);
    EXPECT_EQ(fromRawValue<DockerContainerAction>("stop"), DockerContainerAction::stop);
}

TEST(DockerAPI, StatusSentences)
{
    for (int64_t ok : {200, 204, 299, 304}) EXPECT_EQ(test::failureOf(DockerAPI::checkStatus(ok, "{}")), std::nullopt) << ok;
    EXPECT_EQ(test::failureOf(DockerAPI::checkStatus(199, "")), "Docker answered 199.");
    EXPECT_EQ(test::failureOf(DockerAPI::checkStatus(300, "")), "Docker answered 300.");
    EXPECT_EQ(test::failureOf(DockerAPI::checkStatus(404, R"({"message":"No such container: abc"})")), "No such container: abc");
    EXPECT_EQ(test::failureOf(DockerAPI::checkStatus(500, "")), "Docker answered 500.");
    EXPECT_EQ(test::failureOf(DockerAPI::checkStatus(500, R"([{"message":"x"}])")), "Docker answered 500.");
    EXPECT_EQ(test::failureOf(DockerAPI::checkStatus(409, R"({"message":""})")), "Docker answered 409.");
    EXPECT_EQ(test::failureOf(DockerAPI::checkStatus(409, R"({"message":7})")), "Docker answered 409.");
    EXPECT_EQ(test::failureOf(DockerAPI::checkStatus(502, "<html>bad gateway</html>")), "Docker answered 502.");
}

}  // namespace
}  // namespace zentrol

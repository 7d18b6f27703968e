// Query strings, URL-encoded and multipart forms, and cookies.
#include <gtest/gtest.h>

#include "core/traffic/CookieParser.h"
#include "core/traffic/FormBody.h"
#include "core/traffic/QueryParams.h"
#include "tests/support/TestSupport.h"

namespace zentrol {

void PrintTo(const NameValue& pair, std::ostream* os) { *os << "(" << pair.name << ", " << pair.value << ")"; }

namespace {

using Pairs = std::vector<NameValue>;

TEST(QueryParams, SplitsAndDecodes)
{
    EXPECT_EQ(QueryParams::parse("a=1&b=&c&=d&&e=x=y&"),
              (Pairs{{"a", "1"}, {"b", ""}, {"c", ""}, {"", "d"}, {"e", "x=y"}}));
    EXPECT_EQ(QueryParams::parse("q=hello+world%21"), (Pairs{{"q", "hello world!"}}));
    EXPECT_EQ(QueryParams::parse("q=100%"), (Pairs{{"q", "100%"}})) << "an incomplete escape stays";
    EXPECT_EQ(QueryParams::parse("a+b=%2B"), (Pairs{{"a b", "+"}})) << "plus signs first, then escapes";
    EXPECT_EQ(QueryParams::parse("x=%E2%82%AC&y=%FF+z"), (Pairs{{"x", "€"}, {"y", "%FF z"}}))
        << "escapes that are not UTF-8 stay, with the plus replaced";
    EXPECT_EQ(QueryParams::parse("k=1&k=2"), (Pairs{{"k", "1"}, {"k", "2"}}));
    EXPECT_TRUE(QueryParams::parse(std::nullopt).empty());
    EXPECT_TRUE(QueryParams::parse("").empty());
    EXPECT_TRUE(QueryParams::parse("&&").empty());
}

TEST(FormBody, URLEncodedBodies)
{
    EXPECT_EQ(FormBody::parse("name=J%C3%BCrg+Gr%C3%BCn&ok=1"), (Pairs{{"name", "Jürg Grün"}, {"ok", "1"}}));
    EXPECT_EQ(FormBody::parse("a=\xFF\xFE&b=2"), (Pairs{{"a", "\uFFFD\uFFFD"}, {"b", "2"}}))
        << "bad bytes read as U+FFFD";
}

TEST(FormBody, HeaderParameters)
{
    EXPECT_EQ(FormBody::boundary("multipart/form-data; boundary=\"abc\""), "abc");
    EXPECT_EQ(FormBody::boundary("multipart/form-data; charset=utf-8;boundary=  x-y "), "x-y");
    EXPECT_EQ(FormBody::boundary("multipart/form-data"), std::nullopt);
    EXPECT_EQ(FormBody::boundary("multipart/form-data; boundary="), std::nullopt);
    EXPECT_EQ(FormBody::boundary(std::nullopt), std::nullopt);
    EXPECT_EQ(FormBody::boundary("boundary=abc"), std::nullopt) << "the main value is never searched";

    const std::string line = "Content-Disposition: form-data; name=\"file\"; filename=\"a.txt\"";
    EXPECT_EQ(FormBody::parameter("name", line), "file");
    EXPECT_EQ(FormBody::parameter("filename", line), "a.txt");
    EXPECT_EQ(FormBody::parameter("name", "form-data; Name=x"), "x") << "names match in any case";
    EXPECT_EQ(FormBody::parameter("filename", "form-data; filename*=UTF-8''a.txt"), std::nullopt);
    EXPECT_EQ(FormBody::parameter("name", "form-data; =x; name"), std::nullopt);
    EXPECT_EQ(FormBody::parameter("name", "form-data; name=\"a;b\""), "a") << "quoted values are not unescaped";
}

TEST(FormBody, MultipartParts)
{
    const std::string body = test::readFile(test::fixturePath("inspector/multipart/preamble-two-parts-epilogue.txt"));
    const auto parts = FormBody::multipartParts(body, "XyZ");
    ASSERT_EQ(parts.size(), 2u) << "preamble, epilogue and the part without a blank line are left out";
    EXPECT_EQ(parts[0], (MultipartPart{"title", std::nullopt, std::nullopt, "Hello"}));
    EXPECT_EQ(parts[1], (MultipartPart{"file", "a.txt", "text/plain", "line one\r\nline two"}));

    EXPECT_TRUE(FormBody::multipartParts("--b\r\nX: 1\r\n\r\nbody", "b").empty()) << "one delimiter encloses nothing";
    EXPECT_TRUE(FormBody::multipartParts("no delimiter at all", "b").empty());
    static constexpr char bytes[] = "--b\r\nContent-Type: image/png\r\n\r\n\x00\xFF\r\n--b--";
    const auto binary = FormBody::multipartParts(std::string(bytes, sizeof bytes - 1), "b");
    ASSERT_EQ(binary.size(), 1u);
    EXPECT_EQ(binary[0].body, std::string("\x00\xFF", 2));
    EXPECT_EQ(binary[0].name, std::nullopt);
    EXPECT_EQ(binary[0].contentType, "image/png");
}

TEST(CookieParser, RequestCookies)
{
    const HTTPHeaders headers{{"Cookie", "a=1; b=2;; c"}, {"Accept", "x"}, {"cookie", "a = 1;  ;d=%41"}};
    EXPECT_EQ(CookieParser::requestCookies(headers),
              (Pairs{{"a", "1"}, {"b", "2"}, {"c", ""}, {"a ", " 1"}, {"d", "%41"}}))
        << "headers in order; pieces trimmed, but not the name and value inside";
    EXPECT_TRUE(CookieParser::requestCookies({}).empty());
}

TEST(CookieParser, SetCookie)
{
    EXPECT_EQ(CookieParser::parseSetCookie("id=7; Path=/; HttpOnly"),
              (SetCookie{"id", "7", {{"Path", "/"}, {"HttpOnly", ""}}}));
    EXPECT_EQ(CookieParser::parseSetCookie("flag; Path=/"), std::nullopt);
    EXPECT_EQ(CookieParser::parseSetCookie("a=; Max-Age=0"), (SetCookie{"a", "", {{"Max-Age", "0"}}}));
    EXPECT_EQ(CookieParser::parseSetCookie("a=b=c;  ; Expires=Wed, 21 Oct 2015 07:28:00 GMT"),
              (SetCookie{"a", "b=c", {{"", ""}, {"Expires", "Wed, 21 Oct 2015 07:28:00 GMT"}}}))
        << "a blank piece is an empty attribute";
    EXPECT_EQ(CookieParser::parseSetCookie(""), std::nullopt);
    EXPECT_EQ(CookieParser::parseSetCookie(";;"), std::nullopt);

    const HTTPHeaders response{{"Set-Cookie", "id=7; Path=/"}, {"Set-Cookie", "broken"}, {"set-cookie", "s=1"}};
    const auto cookies = CookieParser::responseCookies(response);
    ASSERT_EQ(cookies.size(), 2u);
    EXPECT_EQ(cookies[0].name, "id");
    EXPECT_EQ(cookies[1], (SetCookie{"s", "1", {}}));
}

}  // namespace
}  // namespace zentrol

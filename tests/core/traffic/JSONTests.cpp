#include <gtest/gtest.h>

#include "core/traffic/JSONParser.h"
#include "core/traffic/JSONTree.h"

namespace zentrol {

void PrintTo(const JSONParser::Failure& failure, std::ostream* os) { *os << failure.description(); }

namespace {

using Kind = JSONValue::Kind;

JSONValue parsed(std::string_view text)
{
    auto result = JSONParser::parse(text);
    if (!result) {
        ADD_FAILURE() << text << " failed: " << result.error().description();
        return {};
    }
    return std::move(*result);
}

std::optional<JSONParser::Failure> failure(std::string_view text)
{
    const auto result = JSONParser::parse(text);
    if (!result) return result.error();
    return std::nullopt;
}

JSONValue number(const char* text) { return JSONValue::number(text); }

TEST(JSONParser, NestingLimit)
{
    EXPECT_EQ(parsed(std::string(256, '[') + std::string(256, ']')).kind, Kind::array);
    EXPECT_EQ(failure(std::string(257, '[') + std::string(257, ']')), JSONParser::Failure::tooDeep());
    EXPECT_EQ(failure(std::string(100000, '[')), JSONParser::Failure::tooDeep()) << "unclosed, and far deeper";
    // The limit counts open containers, not all of them.
    std::string siblings = "[";
    for (int k = 0; k < 300; ++k) siblings += k ? ",[[]]" : "[[]]";
    EXPECT_EQ(parsed(siblings + "]").elements.size(), 300u);
}

struct FailureCase {
    const char* name;
    std::string text;
    int64_t at;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class JSONFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(JSONFailures, StopAtTheOffendingByte)
{
    EXPECT_EQ(failure(GetParam().text), JSONParser::Failure::invalid(GetParam().at)) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JSONFailures,
    testing::Values(FailureCase{"trailingGarbage", R"({"a":1} x)", 8}, FailureCase{"empty", "", 0},
                    FailureCase{"onlyWhitespace", " \t\r\n", 4}, FailureCase{"arrayTrailingComma", "[1,]", 3},
                    FailureCase{"objectTrailingComma", R"({"a":1,})", 7}, FailureCase{"loneMinus", "-", 0},
                    FailureCase{"dotWithoutDigits", "1.", 2}, FailureCase{"exponentWithoutDigits", "1e", 2},
                    FailureCase{"signedExponentWithoutDigits", "1e+x", 3}, FailureCase{"leadingPlus", "+1", 0},
                    FailureCase{"rawControlByte", std::string("\"a\x01\"", 4), 2},
                    FailureCase{"unknownEscape", R"("a\x")", 3}, FailureCase{"unterminatedString", R"("abc)", 4},
                    FailureCase{"escapeAtEnd", "\"\\", 2}, FailureCase{"badUnicodeEscape", R"("\uzzzz")", 2},
                    FailureCase{"unicodeEscapeWithoutClosingByte", R"("\u0041)", 2},
                    FailureCase{"literalCut", "tru", 0}, FailureCase{"literalThenJunk", "trueX", 4},
                    FailureCase{"keyNotString", "{a:1}", 1}, FailureCase{"missingColon", R"({"a" 1})", 5},
                    FailureCase{"missingComma", "[1 2]", 3}, FailureCase{"unclosedArray", "[1", 2},
                    FailureCase{"unclosedObject", R"({"a":1)", 6}, FailureCase{"offsetAfterByteOrderMark", "\xEF\xBB\xBFx", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JSONParser, ValuesKeepTheirSourceForm)
{
    EXPECT_EQ(parsed(R"(  {"a":1}  )"), JSONValue::object({{"a", number("1")}}));
    EXPECT_EQ(parsed("-0.5E+3"), number("-0.5E+3"));
    EXPECT_EQ(parsed("00"), number("00"));
    EXPECT_NE(parsed("1.0"), parsed("1"));
    EXPECT_EQ(parsed("[true,false,null]"),
              JSONValue::array({JSONValue::boolean(true), JSONValue::boolean(false), JSONValue::null()}));
    EXPECT_EQ(parsed("\xEF\xBB\xBF[1]"), JSONValue::array({number("1")}));

    const JSONValue duplicates = parsed(R"({"b":1,"a":2,"b":3})");
    ASSERT_EQ(duplicates.members.size(), 3u);
    EXPECT_EQ(duplicates.members[0].first, "b");
    EXPECT_EQ(duplicates.members[1].first, "a");
    EXPECT_EQ(duplicates.members[2], (JSONValue::Member{"b", number("3")}));
}

TEST(JSONParser, StringEscapes)
{
    const auto string = [](std::string_view text) { return parsed(text).text; };
    EXPECT_EQ(string(R"("\ud83d\ude00")"), "\U0001F600");
    EXPECT_EQ(string(R"("\ud83d")"), "\uFFFD");
    EXPECT_EQ(string(R"("\ude00x")"), "\uFFFDx");
    EXPECT_EQ(string(R"("\ud83d\u0041")"), "\uFFFDA") << "the escape after a lone high surrogate is kept";
    EXPECT_EQ(string(R"("\u00e9")"), "\u00e9");
    EXPECT_EQ(string(R"("\u+041")"), "A");
    EXPECT_EQ(string(R"("\"\\\/\b\f\n\r\t")"), "\"\\/\b\f\n\r\t");
    EXPECT_EQ(string("\"caf\xC3\xA9\""), "caf\u00e9");
    EXPECT_EQ(string("\"bad\xFF\""), "bad\uFFFD");
}

TEST(JSONTree, RowsFollowTheExpandedSet)
{
    const JSONValue value = parsed("[10,[20]]");
    const auto closed = JSONTree::rows(value, {}, 5000);
    ASSERT_EQ(closed.size(), 3u);
    EXPECT_EQ(closed[0], (JSONTreeRow{"$", 0, "$", "[2]", true, 2}));
    EXPECT_EQ(closed[1], (JSONTreeRow{"$[0]", 1, "[0]", "10", false, 0}));
    EXPECT_EQ(closed[2], (JSONTreeRow{"$[1]", 1, "[1]", "[1]", true, 1}));

    const auto open = JSONTree::rows(value, {"$[1]"}, 5000);
    ASSERT_EQ(open.size(), 4u);
    EXPECT_EQ(open[3], (JSONTreeRow{"$[1][0]", 2, "[0]", "20", false, 0}));

    EXPECT_EQ(JSONTree::rows(value, {"$[1]"}, 1).size(), 1u);
    EXPECT_TRUE(JSONTree::rows(value, {}, 0).empty());

    const auto members = JSONTree::rows(parsed(R"({"b":1,"a":{"x":null},"b":3})"), {"$.a"}, 5000);
    std::vector<std::string> ids;
    for (const auto& row : members) ids.push_back(row.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"$", "$.b", "$.a", "$.a.x", "$.b"}));
}

TEST(JSONTree, Previews)
{
    EXPECT_EQ(JSONTree::preview(parsed(R"({"a":1,"b":2})")), "{2}");
    EXPECT_EQ(JSONTree::preview(parsed("true")), "true");
    EXPECT_EQ(JSONTree::preview(parsed("null")), "null");
    EXPECT_EQ(JSONTree::preview(parsed("1e3")), "1e3");
    EXPECT_EQ(JSONTree::preview(JSONValue::string("a\"b")), "\"a\"b\"") << "no escaping";

    const std::string longText(121, 'x');
    EXPECT_EQ(JSONTree::preview(JSONValue::string(longText)), "\"" + std::string(120, 'x') + "…\"");
    EXPECT_EQ(JSONTree::preview(JSONValue::string(std::string(120, 'x'))), "\"" + std::string(120, 'x') + "\"");
    // Characters, not bytes: 121 accented letters written as two scalars each.
    std::string accented;
    for (int k = 0; k < 121; ++k) accented += "e\u0301";
    std::string first120;
    for (int k = 0; k < 120; ++k) first120 += "e\u0301";
    EXPECT_EQ(JSONTree::preview(JSONValue::string(accented)), "\"" + first120 + "…\"");
}

TEST(JSONTree, PrettyText)
{
    const JSONValue value = JSONValue::object(
        {{"a", JSONValue::array({number("1"), JSONValue::object({})})}, {"b", JSONValue::string("x\ny")}});
    EXPECT_EQ(JSONTree::prettyText(value, 0),
              "{\n"
              "  \"a\": [\n"
              "    1,\n"
              "    {}\n"
              "  ],\n"
              "  \"b\": \"x\\ny\"\n"
              "}");
    EXPECT_EQ(JSONTree::prettyText(JSONValue::array({}), 0), "[]");
    EXPECT_EQ(JSONTree::prettyText(parsed("[false,null,2.50]"), 0), "[\n  false,\n  null,\n  2.50\n]");
}

TEST(JSONTree, Quoting)
{
    EXPECT_EQ(JSONTree::quoted("tab\there"), "\"tab\\there\"");
    EXPECT_EQ(JSONTree::quoted("\r\n\"\\"), "\"\\r\\n\\\"\\\\\"");
    EXPECT_EQ(JSONTree::quoted(std::string("\x01\x1f", 2)), "\"\\u0001\\u001f\"");
    EXPECT_EQ(JSONTree::quoted("a/b \u00e9 \U0001F600"), "\"a/b \u00e9 \U0001F600\"");
    // What prettyText writes parses back to the same value.
    const JSONValue tricky = JSONValue::string(std::string("\x02quote\" slash\\ \u2028"));
    EXPECT_EQ(parsed(JSONTree::prettyText(tricky, 0)), tricky);
}

}  // namespace
}  // namespace zentrol

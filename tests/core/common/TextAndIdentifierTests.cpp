#include <gtest/gtest.h>

#include "core/common/Numeric.h"
#include "core/common/UUID.h"
#include "core/common/UnicodeText.h"

namespace zentrol {
namespace {

TEST(UnicodeText, CaseMappingIsTheUnicodeDefaultWhateverTheLocale)
{
    EXPECT_EQ(UnicodeText::lowercased("Shop.TEST"), "shop.test");
    EXPECT_EQ(UnicodeText::lowercased("ÉCOLE.İ"), "école.i̇");
    EXPECT_EQ(UnicodeText::uppercased("straße"), "STRASSE");
    EXPECT_EQ(UnicodeText::uppercased("get"), "GET");
    EXPECT_EQ(UnicodeText::lowercased("a\xff"), "a\xef\xbf\xbd") << "malformed bytes read as U+FFFD";
}

TEST(UnicodeText, LowerCasesASCIIOfEveryLengthAndOnlyItsLetters)
{
    struct Case {
        std::string text;
        std::string lower;
        bool ascii;
    };
    for (const auto& c : std::vector<Case>{
             {"", "", true},
             {"SHOPTES", "shoptes", true},
             {"SHOPTEST", "shoptest", true},
             {"shop.tesT", "shop.test", true},
             {"@ABCDEFGHIJKLMNOPQRSTUVWXYZ[`{", "@abcdefghijklmnopqrstuvwxyz[`{", true},
             {"Long.Example.TEST", "long.example.test", true},
             {"LONG.EXAMPLE.TESÉ", "long.example.tesé", false},
             {"ÉLONG.EXAMPLE.TEST", "élong.example.test", false},
             {"LONG.EX\xff" "AMPLE", "long.ex\xef\xbf\xbd" "ample", false},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UnicodeText::lowercased(c.text), c.lower);
        EXPECT_EQ(UnicodeText::isAscii(c.text), c.ascii);
    }
}

TEST(UnicodeText, TrimsTabsAndSpaceSeparatorsButNotLineBreaks)
{
    EXPECT_EQ(UnicodeText::trimmingHorizontalSpace(" \t\u00a0\u2003a b\u3000 "), "a b");
    EXPECT_EQ(UnicodeText::trimmingHorizontalSpace("\na\r"), "\na\r");
    EXPECT_EQ(UnicodeText::trimmingHorizontalSpace(" \t "), "");
    EXPECT_EQ(UnicodeText::trimmingHorizontalSpace("a b"), "a b");
    EXPECT_EQ(UnicodeText::trimmingHorizontalSpace("a b\t"), "a b");
    EXPECT_EQ(UnicodeText::trimmingHorizontalSpace(" a b"), "a b");
    EXPECT_EQ(UnicodeText::trimmingHorizontalSpace("a b\u3000"), "a b");
    EXPECT_EQ(UnicodeText::trimmingHorizontalSpace("\u00a0a b"), "a b");
    EXPECT_EQ(UnicodeText::trimmingHorizontalSpace(""), "");
}

TEST(UnicodeText, SplitsTextIntoWhatTheUserSeesAsCharacters)
{
    EXPECT_EQ(UnicodeText::graphemes("ab\r\n"), (std::vector<std::string_view>{"a", "b", "\r\n"}));
    EXPECT_EQ(UnicodeText::graphemes("e\u0301x🇫🇷"), (std::vector<std::string_view>{"e\u0301", "x", "🇫🇷"}));
    EXPECT_TRUE(UnicodeText::graphemes("").empty());
}

TEST(UnicodeText, ComposesCanonically)
{
    EXPECT_EQ(UnicodeText::nfc("e\u0301"), "\u00e9");
    EXPECT_EQ(UnicodeText::nfc("plain"), "plain");
}

TEST(UUID, ReadsEitherCaseAndWritesUpperCase)
{
    const auto id = UUID::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->string(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(UUID::parse(id->string()), id);
    for (const char* bad : {"", "0f8fad5b-d9cb-469f-a165-70867728950", "0f8fad5bd9cb-469f-a165-70867728950e0",
                            "0f8fad5b-d9cb-469f-a165-70867728950g", "0f8fad5b+d9cb-469f-a165-70867728950e"})
        EXPECT_FALSE(UUID::parse(bad)) << bad;
}

TEST(UUID, RandomIdentifiersAreVersionFourAndDistinct)
{
    const UUID a = UUID::random(), b = UUID::random();
    EXPECT_NE(a, b);
    EXPECT_EQ(a.string()[14], '4');
    EXPECT_NE(std::string_view("89AB").find(a.string()[19]), std::string_view::npos);
}

TEST(Numeric, ParsesWholeDecimalNumbersAsTyped)
{
    EXPECT_EQ(Numeric::parseDecimal("42"), 42);
    EXPECT_EQ(Numeric::parseDecimal("+7"), 7);
    EXPECT_EQ(Numeric::parseDecimal("-0"), 0);
    EXPECT_EQ(Numeric::parseDecimal("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(Numeric::parseDecimal("9223372036854775807"), INT64_MAX);
    for (const char* bad : {"", "+", "-", " 1", "1 ", "1.0", "0x10", "9223372036854775808", "--1"})
        EXPECT_FALSE(Numeric::parseDecimal(bad)) << bad;
}

}  // namespace
}  // namespace zentrol

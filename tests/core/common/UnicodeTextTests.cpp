#include <gtest/gtest.h>

#include "core/common/UnicodeText.h"

namespace zentrol {
namespace {

TEST(UnicodeText, TrimsUnicodeWhitespace)
{
    using T = UnicodeText::Trim;
    EXPECT_EQ(UnicodeText::trimmed("\t\xC2\xA0 a b \xE3\x80\x80", T::spacesAndTabs), "a b");
    EXPECT_EQ(UnicodeText::trimmed("\nnow\n", T::spacesAndTabs), "\nnow\n");
    EXPECT_EQ(UnicodeText::trimmed("\r\n now\xE2\x80\xA8", T::whitespaceAndNewlines), "now");
    EXPECT_EQ(UnicodeText::trimmed("   ", T::spacesAndTabs), "");
}

TEST(UnicodeText, CharactersAreGraphemeClusters)
{
    const std::string accented = "e\xCC\x81";  // e + combining acute
    EXPECT_EQ(UnicodeText::characterCount(accented + accented + "x"), 3u);
    EXPECT_EQ(UnicodeText::characterPrefix(accented + accented + "x", 2), accented + accented);
    EXPECT_EQ(UnicodeText::characterPrefix("abc", 0), "");
    EXPECT_EQ(UnicodeText::characterPrefix("abc", 9), "abc");
    EXPECT_EQ(UnicodeText::characterPrefix("ab\xFF", 3), "ab\xEF\xBF\xBD");
    EXPECT_EQ(UnicodeText::lowercased("ÉTÉ Now"), "été now");
}

}  // namespace
}  // namespace zentrol

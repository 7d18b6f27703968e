#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Report text (letters, dots, dashes, arrows) splits into code points at
// once; a mark, joiner or selector that joins its neighbour keeps them one.
TEST(UnicodeText, GraphemesOfReportTextAndOfJoinedText)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> graphemes;
    };
    const std::vector<Case> cases = {
        {"dot between figures", "7% \xC2\xB7 2", {"7", "%", " ", "\xC2\xB7", " ", "2"}},
        {"arrows and a dash", "\xE2\x86\x93\xE2\x80\x93\xE2\x86\x91", {"\xE2\x86\x93", "\xE2\x80\x93", "\xE2\x86\x91"}},
        {"Latin letters and a line end", "\xC3\xA9t\xC3\xA9\r\n", {"\xC3\xA9", "t", "\xC3\xA9", "\r\n"}},
        {"a combining accent", "\xC3\xA9" "e\xCC\x81", {"\xC3\xA9", "e\xCC\x81"}},
        {"a mark over an arrow", "\xE2\x86\x92\xE2\x83\x97x", {"\xE2\x86\x92\xE2\x83\x97", "x"}},
        {"a symbol with its emoji selector", "\xE2\x98\xBA\xEF\xB8\x8F!", {"\xE2\x98\xBA\xEF\xB8\x8F", "!"}},
        {"symbols joined", "\xE2\x9D\xA4\xE2\x80\x8D\xE2\x98\xBA", {"\xE2\x9D\xA4\xE2\x80\x8D\xE2\x98\xBA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto split = UnicodeText::graphemes(c.text);
        EXPECT_EQ(std::vector<std::string>(split.begin(), split.end()), c.graphemes);
        EXPECT_EQ(UnicodeText::characterCount(c.text), c.graphemes.size());
    }
}

}  // namespace
}  // namespace zentrol

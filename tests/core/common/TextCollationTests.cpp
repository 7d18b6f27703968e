#include <gtest/gtest.h>

#include "core/common/AsciiText.h"
#include "core/common/Collation.h"
#include "core/common/UnicodeText.h"

namespace zentrol {
namespace {

TEST(Collation, FileBrowserOrder)
{
    EXPECT_LT(Collation::localizedStandardCompare("web2", "web10"), 0);
    EXPECT_LT(Collation::localizedStandardCompare("a", "B"), 0);
    EXPECT_LT(Collation::localizedStandardCompare("A", "a2"), 0);
    // Case is ignored, yet distinct names never compare equal.
    EXPECT_NE(Collation::localizedStandardCompare("a", "A"), 0);
    EXPECT_EQ(Collation::localizedStandardCompare("a", "A"), -Collation::localizedStandardCompare("A", "a"));
    EXPECT_EQ(Collation::localizedStandardCompare("same", "same"), 0);
    EXPECT_NE(Collation::localizedStandardCompare("x\xFF", "x\xFE"), 0);
}

TEST(Collation, CaseInsensitiveAndFolding)
{
    EXPECT_EQ(Collation::localizedCaseInsensitiveCompare("Alpha", "alpha"), 0);
    EXPECT_LT(Collation::localizedCaseInsensitiveCompare("Alpha", "beta"), 0);
    EXPECT_NE(Collation::localizedCaseInsensitiveCompare("cafe", "caf\xC3\xA9"), 0);
    EXPECT_EQ(UnicodeText::folded("Caf\xC3\xA9-SERVER"), "cafe-server");
    EXPECT_EQ(UnicodeText::folded("Stra\xC3\x9F" "e"), "strasse");
}

TEST(UnicodeText, ClassesAndTrimming)
{
    EXPECT_TRUE(UnicodeText::isNumeric('7'));
    EXPECT_TRUE(UnicodeText::isNumeric(0xB2));  // ²
    EXPECT_FALSE(UnicodeText::isNumeric('x'));
    EXPECT_TRUE(UnicodeText::isAllNumeric("\xEF\xBC\x93" "0"));  // full-width 3, then 0
    EXPECT_FALSE(UnicodeText::isAllNumeric(""));
    EXPECT_EQ(UnicodeText::trimmingHorizontalSpace("\xC2\xA0\t x y \xE2\x80\x83"), "x y");
    EXPECT_EQ(UnicodeText::trimmingHorizontalSpace("\nx"), "\nx");
    EXPECT_EQ(AsciiText::trimmed(" \t\xC2\xA0x\t"), "\xC2\xA0x");
    EXPECT_EQ(AsciiText::trimmed("  "), "");
    EXPECT_EQ(UnicodeText::lowercased("RUNNING"), "running");
    EXPECT_EQ(UnicodeText::lowercased("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(UnicodeText::characterPrefix("0123456789abcdef", 12), "0123456789ab");
    EXPECT_EQ(UnicodeText::characterPrefix("e\xCC\x81xyz", 2), "e\xCC\x81x");
    EXPECT_EQ(UnicodeText::characterPrefix("ab", 12), "ab");
}

}  // namespace
}  // namespace zentrol

#include <gtest/gtest.h>

#include "core/common/Collation.h"
#include "core/common/UnicodeText.h"

namespace zentrol {
namespace {

TEST(UnicodeText, LowercasesWithoutALocale)
{
    EXPECT_EQ(UnicodeText::lowercased("Magic KEYBOARD"), "magic keyboard");
    EXPECT_EQ(UnicodeText::lowercased("ZOÉ’S ÄRMEL"), "zoé’s ärmel");
    EXPECT_EQ(UnicodeText::lowercased("A\xff"), "a\xEF\xBF\xBD");
}

TEST(Collation, DeviceNamesInStandardOrder)
{
    EXPECT_LT(Collation::localizedStandardCompare("Mouse 2", "Mouse 10"), 0);
    EXPECT_LT(Collation::localizedStandardCompare("apple", "Zed"), 0) << "not the code-point order";
    EXPECT_EQ(Collation::localizedCaseInsensitiveCompare("Buds", "buds"), 0);
    EXPECT_NE(Collation::localizedStandardCompare("resume", "résumé"), 0) << "accents count";
    EXPECT_GT(Collation::localizedStandardCompare("b", "a"), 0);
}

}  // namespace
}  // namespace zentrol

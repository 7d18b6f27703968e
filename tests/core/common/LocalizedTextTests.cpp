#include <gtest/gtest.h>

#include "core/common/LocalizedText.h"

namespace zentrol {
namespace {

TEST(LocalizedText, Lowercased)
{
    EXPECT_EQ(LocalizedText::lowercased("Magic KEYBOARD"), "magic keyboard");
    EXPECT_EQ(LocalizedText::lowercased("ZOÉ’S ÄRMEL"), "zoé’s ärmel");
    EXPECT_EQ(LocalizedText::lowercased("A\xff"), "a\xEF\xBF\xBD");
}

TEST(LocalizedText, StandardCompare)
{
    EXPECT_LT(LocalizedText::standardCompare("Mouse 2", "Mouse 10"), 0);
    EXPECT_LT(LocalizedText::standardCompare("apple", "Zed"), 0) << "not the code-point order";
    EXPECT_EQ(LocalizedText::standardCompare("Buds", "buds"), 0);
    EXPECT_NE(LocalizedText::standardCompare("resume", "résumé"), 0) << "accents count";
    EXPECT_GT(LocalizedText::standardCompare("b", "a"), 0);
}

}  // namespace
}  // namespace zentrol

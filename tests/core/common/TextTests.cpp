#include <gtest/gtest.h>

#include "core/common/PathText.h"
#include "core/common/Collation.h"
#include "core/common/UnicodeText.h"

namespace zentrol {
namespace {

TEST(PathText, Components)
{
    EXPECT_EQ(PathText::lastComponent("/a/b.app/"), "b.app");
    EXPECT_EQ(PathText::lastComponent("/"), "/");
    EXPECT_EQ(PathText::lastComponent("name"), "name");
    EXPECT_EQ(PathText::lastComponent(""), "");
    EXPECT_EQ(PathText::fileNameWithoutExtension("/x/org.demo.sync.plist"), "org.demo.sync");
    EXPECT_EQ(PathText::fileNameWithoutExtension("/x/.hidden"), ".hidden");
    EXPECT_EQ(PathText::fileNameWithoutExtension("/x/plain"), "plain");
}

TEST(PathText, Standardized)
{
    EXPECT_EQ(PathText::standardized("/Applications/Foo.app/Contents/MacOS/../MacOS/Foo"),
              "/Applications/Foo.app/Contents/MacOS/Foo");
    EXPECT_EQ(PathText::standardized("//usr///bin/./env/"), "/usr/bin/env");
    EXPECT_EQ(PathText::standardized("/../x"), "/x");
    EXPECT_EQ(PathText::standardized("a/../b"), "a/../b") << "relative paths keep their ..";
    EXPECT_EQ(PathText::standardized("~/bin", "/home/ann"), "/home/ann/bin");
    EXPECT_EQ(PathText::standardized("~/bin"), "~/bin");
    EXPECT_EQ(PathText::standardized("~ann/bin", "/home/x"), "~ann/bin");
}

TEST(UnicodeText, FoldingAndOrder)
{
    EXPECT_TRUE(UnicodeText::contains("Caf\u00e9 Sync", "CAFE"));
    EXPECT_TRUE(UnicodeText::contains("label", "\u00e9"));
    EXPECT_TRUE(UnicodeText::contains("label", "E"));
    EXPECT_TRUE(UnicodeText::contains("Stra\u00dfe", "STRASSE"));
    EXPECT_EQ(UnicodeText::nfc("e\u0301"), "\u00e9");
    EXPECT_EQ(UnicodeText::folded("bad\xff"), "bad\uFFFD");
    EXPECT_LT(Collation::localizedCaseInsensitiveCompare("apple", "Banana"), 0);
    EXPECT_EQ(Collation::localizedCaseInsensitiveCompare("Camera", "camera"), 0);
}

TEST(UnicodeText, CharacterPrefixKeepsWholeCharacters)
{
    const std::string flag = "🇨🇭";  // one character, eight bytes
    EXPECT_EQ(UnicodeText::characterPrefix("ab" + flag + "c", 3), "ab" + flag);
    EXPECT_EQ(UnicodeText::characterPrefix("ab" + flag + "c", 2), "ab");
    EXPECT_EQ(UnicodeText::characterPrefix("e\u0301e\u0301", 1), "e\u0301");
    EXPECT_EQ(UnicodeText::characterPrefix("ab" + flag, 10, 9), "ab") << "the flag would pass 9 bytes";
    EXPECT_EQ(UnicodeText::characterPrefix("short", 40), "short");
    EXPECT_EQ(UnicodeText::characterPrefix("x\xff", 5), "x\uFFFD");
}

}  // namespace
}  // namespace zentrol

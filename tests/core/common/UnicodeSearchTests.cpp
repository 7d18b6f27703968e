#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/common/Collation.h"
#include "core/common/UnicodeText.h"

namespace zentrol {
namespace {

TEST(UnicodeText, Graphemes)
{
    EXPECT_EQ(UnicodeText::graphemes("ab\r\nc"), (std::vector<std::string_view>{"a", "b", "\r\n", "c"}));
    EXPECT_EQ(UnicodeText::graphemes("e\xcc\x81x"), (std::vector<std::string_view>{"e\xcc\x81", "x"})) << "e + combining acute";
    EXPECT_EQ(UnicodeText::graphemes("🇩🇪👍🏽").size(), 2u);
    EXPECT_EQ(UnicodeText::graphemes("a\xff" "b").size(), 3u) << "malformed bytes are characters of their own";
    EXPECT_TRUE(UnicodeText::graphemes("").empty());
    EXPECT_EQ(UnicodeText::characterPrefix("e\xcc\x81xyz", 2), "e\xcc\x81x");
    EXPECT_EQ(UnicodeText::characterPrefix("a\r\nb", 2), "a\r\n");
    EXPECT_EQ(UnicodeText::characterPrefix("abc", 0), "");
    EXPECT_EQ(UnicodeText::characterPrefix("abc", 10), "abc");
}

TEST(UnicodeText, CharacterClasses)
{
    EXPECT_TRUE(UnicodeText::isWhitespace("\u00a0"));
    EXPECT_TRUE(UnicodeText::isWhitespace("\r\n"));
    EXPECT_FALSE(UnicodeText::isWhitespace("x"));
    EXPECT_TRUE(UnicodeText::isAllLetters("größe"));
    EXPECT_TRUE(UnicodeText::isAllLetters("Ж"));
    EXPECT_FALSE(UnicodeText::isAllLetters("a1"));
    EXPECT_FALSE(UnicodeText::isAllLetters(""));
    EXPECT_EQ(UnicodeText::trimmingHorizontalSpace("\t\u3000 x y \u00a0"), "x y");
    EXPECT_EQ(UnicodeText::trimmingHorizontalSpace("\nx\n"), "\nx\n") << "line breaks stay";
}

TEST(UnicodeText, FoldingIgnoresCaseAndDiacritics)
{
    EXPECT_EQ(UnicodeText::lowercased("ÀB"), "àb");
    EXPECT_EQ(UnicodeText::folded("Café"), "cafe");
    EXPECT_EQ(UnicodeText::folded("CAFE\xcc\x81"), "cafe");
    EXPECT_TRUE(UnicodeText::contains("Ångström Helper", "angstrom"));
    EXPECT_TRUE(UnicodeText::contains("cafe", "CAFÉ"));
    EXPECT_TRUE(UnicodeText::contains("İstanbul", "istanbul"));
    EXPECT_FALSE(UnicodeText::contains("abc", ""));
    EXPECT_FALSE(UnicodeText::contains("abc", "ø"));
}

TEST(Collation, NaturalOrder)
{
    EXPECT_LT(Collation::naturalCompare("item 9", "item 10"), 0);
    EXPECT_EQ(Collation::naturalCompare("Beta", "beta"), 0);
    EXPECT_GT(Collation::naturalCompare("b", "A"), 0);
    EXPECT_LT(Collation::naturalCompare("", "a"), 0);
    EXPECT_LT(Collation::naturalSortKey("item 9"), Collation::naturalSortKey("item 10"));
    EXPECT_EQ(Collation::naturalSortKey("ABC"), Collation::naturalSortKey("abc"));
}

TEST(Collation, SortKeysAreTheSameFromAnyThread)
{
    std::vector<std::string> names;
    for (int i = 0; i < 20'000; ++i) names.push_back("Process " + std::to_string(i % 5000) + (i % 2 ? " é" : " E"));
    std::vector<std::string> expected;
    for (const auto& n : names) expected.push_back(Collation::naturalSortKey(n));
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (size_t i = static_cast<size_t>(t); i < names.size(); i += 3)
                if (Collation::naturalSortKey(names[i]) != expected[i]) ++mismatches;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace zentrol

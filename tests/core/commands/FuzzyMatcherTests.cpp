#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "core/commands/FuzzyMatcher.h"

namespace zentrol {
namespace {

struct FuzzyCase {
    const char* name;
    std::string query;
    std::string candidate;
    std::optional<int> score;
};

void PrintTo(const FuzzyCase& c, std::ostream* os) { *os << c.name; }

class FuzzyMatcherScore : public testing::TestWithParam<FuzzyCase> {};

TEST_P(FuzzyMatcherScore, Scores)
{
    const FuzzyCase& c = GetParam();
    EXPECT_EQ(FuzzyMatcher::score(c.query, c.candidate), c.score);
    // A prepared query scores exactly as the text does.
    EXPECT_EQ(FuzzyMatcher::score(FuzzyMatcher::Query(c.query), c.candidate), c.score);
}

INSTANTIATE_TEST_SUITE_P(
    Bands, FuzzyMatcherScore,
    testing::Values(
        FuzzyCase{"EqualIgnoringCase", "Safari", "safari", 1000},
        FuzzyCase{"QueryTrimmed", " \tSafari  ", "safari", 1000},
        FuzzyCase{"CandidateNotTrimmed", "safari", " Safari", 599},
        FuzzyCase{"Prefix", "mem", "Memory", 797},
        FuzzyCase{"PrefixPenaltyStopsAt200", "a", "a" + std::string(300, 'b'), 600},
        FuzzyCase{"WordStart", "chrome", "Google Chrome", 593},
        FuzzyCase{"WordStartAfterPunctuation", "bar", "foo-bar", 596},
        FuzzyCase{"Substring", "oo", "foo", 399},
        FuzzyCase{"SubstringPenaltyStopsAt200", "b", "a" + std::string(300, 'b'), 200},
        FuzzyCase{"SubsequenceSkipsSpaces", "g c", "Google Chrome", 102},
        FuzzyCase{"Subsequence", "fbr", "foo-bar", 103},
        FuzzyCase{"SubsequenceMatchesTabsLiterally", "g\tc", "Google Chrome", std::nullopt},
        FuzzyCase{"NoMatch", "xyz", "Safari", std::nullopt},
        FuzzyCase{"OnlySpaces", "   ", "Safari", 1},
        FuzzyCase{"Empty", "", "", 1},
        FuzzyCase{"EmptyCandidate", "a", "", std::nullopt}),
    [](const testing::TestParamInfo<FuzzyCase>& info) { return info.param.name; });

// Lengths count characters, words are letters and numbers of any script, and
// canonically equivalent texts are equal.
INSTANTIATE_TEST_SUITE_P(
    Unicode, FuzzyMatcherScore,
    testing::Values(
        FuzzyCase{"ExtraCountsCharactersNotBytes", "a", "a\u00E9", 799},
        FuzzyCase{"EmojiClusterIsOneCharacter", "a", "a\U0001F44D\U0001F3FD", 799},
        FuzzyCase{"DecomposedEqualsComposed", "cafe\u0301", "Caf\u00E9", 1000},
        FuzzyCase{"ComposedPrefixOfDecomposed", "caf\u00E9", "Cafe\u0301 Helper", 793},
        FuzzyCase{"CombiningMarkIsPartOfItsCharacter", "e", "e\u0301", std::nullopt},
        FuzzyCase{"NonAsciiLowerCasing", "\u00C9COLE", "\u00E9cole", 1000},
        FuzzyCase{"AccentedLetterJoinsAWord", "bar", "foo\u00E9bar", 396},
        FuzzyCase{"OtherScriptDigitJoinsAWord", "bar", "x\u0663bar", 398},
        // "мир" against "Привет Мир".
        FuzzyCase{"WordStartInOtherScript", "\u043C\u0438\u0440",
                  "\u041F\u0440\u0438\u0432\u0435\u0442 \u041C\u0438\u0440", 593},
        FuzzyCase{"NonAsciiQueryAgainstAsciiCandidate", "\u00E9", "abc", std::nullopt},
        FuzzyCase{"MalformedBytesAreOneReplacementCharacterEach", "a", "A\xFF\xFE", 798}),
    [](const testing::TestParamInfo<FuzzyCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zentrol

#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace zentrol {

// Unicode-aware text through ICU, over UTF-8 text (malformed bytes count as
// U+FFFD): normal forms, search folding and character classes. Ordering
// lives in Collation.
struct UnicodeText {
    // Canonical composition (NFC).
    static std::string nfc(std::string_view text);
    // Case- and diacritic-folded form, locale-free: "Café" and "CAFE" fold alike.
    static std::string folded(std::string_view text);
    // Whether `needle` occurs in `text`, ignoring case and diacritics. An
    // empty needle is never contained.
    static bool contains(std::string_view text, std::string_view needle);
    // The same with a needle already passed through folded() (searches that
    // test one needle against many texts fold it once).
    static bool containsFolded(std::string_view text, std::string_view foldedNeedle);
    static bool isAscii(std::string_view text);
    // Properties of a grapheme cluster, read from its first scalar.
    static bool isWhitespace(std::string_view grapheme);
    static bool isLetter(std::string_view grapheme);
    // A letter or a number of any script: what words are made of.
    static bool isLetterOrNumber(std::string_view grapheme);
    // True when every grapheme cluster is a letter (and the text is not empty).
    static bool isAllLetters(std::string_view text);
    // Equal once both are case-folded (full folding: "Straße" equals "STRASSE"); accents count.
    static bool caseInsensitiveEquals(std::string_view a, std::string_view b);

    // Has a numeric value: ASCII and other digits, "²", "½", Roman numerals.
    static bool isNumeric(char32_t c);
    // A space separator (general category Zs) or a tab; never a line break.
    static bool isHorizontalSpace(char32_t c);
    // Every character numeric; false for the empty text.
    static bool isAllNumeric(std::string_view text);
    // Without horizontal space (as above) at both ends.
    static std::string_view trimmingHorizontalSpace(std::string_view text);
    enum class Trim {
        spacesAndTabs,          // space separators (U+0020, U+00A0, U+3000…) and tab
        whitespaceAndNewlines,  // those, line feeds, carriage returns, U+0085, U+2028, U+2029
    };
    static std::string_view trimmed(std::string_view text, Trim what);
    // Lower case without a locale's special rules ("İ" and "ß" alike everywhere).
    static std::string lowercased(std::string_view text);
    static std::string uppercased(std::string_view text);
    // The user-perceived characters (grapheme clusters) of the text, in order.
    static std::vector<std::string_view> graphemes(std::string_view text);
    // The longest start of the text (repaired UTF-8) made of whole characters
    // (grapheme clusters), at most `maxCharacters` of them and `maxBytes` long.
    static std::string characterPrefix(std::string_view text, size_t maxCharacters,
                                       size_t maxBytes = std::numeric_limits<size_t>::max());
    // The number of user-perceived characters.
    static size_t characterCount(std::string_view text) { return graphemes(text).size(); }
};

}  // namespace zentrol

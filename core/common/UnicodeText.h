#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zentrol {

// Unicode rules on UTF-8 text, through ICU and without a locale: user-perceived
// characters, lower-casing, matching that ignores case and diacritics, and the
// natural order of names. Pure ASCII takes a byte-wise path with identical
// results, since these run for every process on every refresh.
struct UnicodeText {
    // The grapheme clusters of the text, in order, as views into it.
    static std::vector<std::string_view> graphemes(std::string_view text);
    // The text up to the end of its first `count` grapheme clusters.
    static std::string_view prefix(std::string_view text, size_t count);

    // Properties of a grapheme cluster, read from its first scalar.
    static bool isWhitespace(std::string_view grapheme);
    static bool isLetter(std::string_view grapheme);
    // True when every grapheme cluster is a letter (and the text is not empty).
    static bool isAllLetters(std::string_view text);
    static bool isAscii(std::string_view text);

    static std::string lowercased(std::string_view text);
    // Case- and diacritic-folded form: two texts that differ only in letter
    // case or diacritics fold to the same bytes.
    static std::string folded(std::string_view text);
    // Whether `needle` occurs in `text`, ignoring case and diacritics. An
    // empty needle is never contained.
    static bool contains(std::string_view text, std::string_view needle);
    // The same with a needle already passed through folded().
    static bool containsFolded(std::string_view text, std::string_view foldedNeedle);

    // Case-insensitive order with digit runs compared by value ("item 9"
    // before "item 10"): -1, 0 or +1.
    static int naturalCompare(std::string_view a, std::string_view b);
    // Bytes whose plain comparison gives naturalCompare's order.
    static std::string naturalSortKey(std::string_view text);

    // Without leading and trailing space separators and tabs (line breaks stay).
    static std::string_view trimmingSpacesAndTabs(std::string_view text);
};

}  // namespace zentrol

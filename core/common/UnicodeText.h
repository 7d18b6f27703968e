#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace zentrol {

// Unicode-aware text operations through ICU, for what users read and search.
struct UnicodeText {
    // Canonical composition (NFC); invalid UTF-8 is repaired first.
    static std::string nfc(std::string_view text);
    // Case- and diacritic-folded form, locale-free: "Café" and "CAFE" fold alike.
    static std::string folded(std::string_view text);
    // Whether `needle` occurs in `text`, ignoring case and diacritics.
    static bool containsFolded(std::string_view text, std::string_view needle);
    // Ascending order under the user's locale, ignoring case: <0, 0 or >0.
    static int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b);
    // The longest start of the text (repaired UTF-8) made of whole characters
    // (grapheme clusters), at most `maxCharacters` of them and `maxBytes` long.
    static std::string characterPrefix(std::string_view text, size_t maxCharacters,
                                       size_t maxBytes = std::numeric_limits<size_t>::max());
};

}  // namespace zentrol

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zentrol {

// Text as people see it: characters are grapheme clusters ("é" written as
// "e" and a combining accent is one), whitespace is Unicode's. Invalid UTF-8
// is read with U+FFFD in place of each malformed sequence.
struct UnicodeText {
    enum class Trim {
        spacesAndTabs,          // space separators (U+0020, U+00A0, U+3000…) and tab
        whitespaceAndNewlines,  // those, line feeds, carriage returns, U+0085, U+2028, U+2029
    };

    static std::string trimmed(std::string_view text, Trim what);
    // Full Unicode lower-casing, independent of the user's locale.
    static std::string lowercased(std::string_view text);
    static size_t characterCount(std::string_view text);
    // The first `count` characters (all of them when there are fewer).
    static std::string prefix(std::string_view text, size_t count);
};

}  // namespace zentrol

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zentrol {

// Locale-independent text operations on UTF-8: the Unicode default case
// mappings, horizontal white-space trimming, grapheme clusters and NFC.
// ASCII input takes a fast path; malformed UTF-8 reads as U+FFFD.
struct UnicodeText {
    static std::string lowercased(std::string_view text);
    static std::string uppercased(std::string_view text);

    // Without leading and trailing tabs and space separators (general
    // category Zs); line breaks stay.
    static std::string_view trimmed(std::string_view text);
    static bool isHorizontalSpace(char32_t cp);

    // The user-perceived characters of the text, in order.
    static std::vector<std::string_view> graphemes(std::string_view text);

    static std::string nfc(std::string_view text);
};

}  // namespace zentrol

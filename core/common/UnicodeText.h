#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zentrol {

// Comparisons and clean-ups of text that people typed or apps named, through
// ICU. Input is UTF-8; malformed sequences count as U+FFFD.
struct UnicodeText {
    // Equal once both are case-folded (full folding: "Straße" equals "STRASSE").
    static bool caseInsensitiveEquals(std::string_view a, std::string_view b);
    // Lower case by the language-neutral rules.
    static std::string lowercased(std::string_view text);
    // Collation order of the current locale, ignoring letter case but not
    // accents: negative, zero or positive.
    static int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b);
    // Case-folded with accents and other combining marks removed, for keys
    // that must match "SLÁCK" with "slack" whatever the locale.
    static std::string caseAndDiacriticFolded(std::string_view text);
    // Without white space and line breaks at either end.
    static std::string trimmed(std::string_view text);
    // The first `count` characters as a person sees them (grapheme clusters).
    static std::string prefixCharacters(std::string_view text, size_t count);
};

}  // namespace zentrol

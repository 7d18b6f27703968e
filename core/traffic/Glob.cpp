#include "core/traffic/Glob.h"

#include <optional>

#include "core/common/UnicodeText.h"

namespace zentrol {

bool Glob::matches(std::string_view patternText, std::string_view textText)
{
    const std::string lowerPattern = UnicodeText::lowercased(patternText);
    const std::string lowerText = UnicodeText::lowercased(textText);
    const auto pattern = UnicodeText::graphemes(lowerPattern);
    const auto text = UnicodeText::graphemes(lowerText);

    // One remembered star, no backtracking stack: linear in practice.
    size_t p = 0, t = 0;
    std::optional<size_t> star;
    size_t starText = 0;
    while (t < text.size()) {
        // A star is a wildcard even where the text holds a "*" too.
        if (p < pattern.size() && pattern[p] == "*") {
            star = p;
            starText = t;
            ++p;
        } else if (p < pattern.size() && (pattern[p] == "?" || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (star) {
            p = *star + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == "*") ++p;
    return p == pattern.size();
}

}  // namespace zentrol

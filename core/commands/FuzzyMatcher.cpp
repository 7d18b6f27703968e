#include "core/commands/FuzzyMatcher.h"

#include <algorithm>

#include "core/common/UnicodeText.h"

namespace zentrol {
namespace {

// How far a longer candidate can fall within its band.
constexpr size_t maxLengthPenalty = 200;

// Every byte is one character: no multi-byte scalars and no CR LF pair.
bool isSimple(std::string_view text) { return UnicodeText::isAscii(text) && text.find('\r') == std::string_view::npos; }

bool isAsciiLetterOrNumber(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string foldedForMatching(std::string_view text)
{
    std::string lowered = UnicodeText::lowercased(text);
    return UnicodeText::isAscii(lowered) ? lowered : UnicodeText::nfc(lowered);
}

// The scoring rules over two sequences of characters (bytes of simple text,
// or grapheme clusters), both already lower-cased.
template <class QueryCharacters, class CandidateCharacters, class Character, class IsWordCharacter>
std::optional<int> scoreCharacters(const QueryCharacters& q, const CandidateCharacters& c, bool queryIsOneWord,
                                   const Character& space, IsWordCharacter isWordCharacter)
{
    const size_t m = q.size();
    const size_t n = c.size();
    if (m == 0) return 1;
    // The first character alone settles most positions.
    const auto matchesAt = [&](size_t i) {
        return i + m <= n && c[i] == q[0] &&
               std::equal(q.begin() + 1, q.end(), c.begin() + static_cast<std::ptrdiff_t>(i + 1));
    };
    // Only reached after a match, so the candidate is at least as long.
    const auto banded = [&](int band) { return band - static_cast<int>(std::min(n - m, maxLengthPenalty)); };

    if (matchesAt(0)) return n == m ? 1000 : banded(800);
    // A word is a maximal run of letters and numbers; a query with anything
    // else in it starts no word.
    if (queryIsOneWord)
        for (size_t i = 1; i + m <= n; ++i)
            if (!isWordCharacter(c[i - 1]) && matchesAt(i)) return banded(600);
    for (size_t i = 1; i + m <= n; ++i)
        if (matchesAt(i)) return banded(400);

    size_t at = 0;
    int matched = 0;
    for (const auto& character : q) {
        if (character == space) continue;
        while (at < n && !(c[at] == character)) ++at;
        if (at == n) return std::nullopt;
        ++at;
        ++matched;
    }
    return 100 + matched;
}

}  // namespace

FuzzyMatcher::Query::Query(std::string_view text)
    : text_(foldedForMatching(UnicodeText::trimmed(text, UnicodeText::Trim::spacesAndTabs)))
{
    ascii_ = UnicodeText::isAscii(text_);
    simple_ = isSimple(text_);
    for (std::string_view character : UnicodeText::graphemes(text_)) {
        characters_.emplace_back(character);
        if (!UnicodeText::isLetterOrNumber(character)) isOneWord_ = false;
    }
}

std::optional<int> FuzzyMatcher::score(std::string_view query, std::string_view candidate)
{
    return score(Query(query), candidate);
}

std::optional<int> FuzzyMatcher::score(const Query& query, std::string_view candidate)
{
    // A character outside ASCII never occurs in an ASCII name.
    if (!query.ascii_ && UnicodeText::isAscii(candidate)) return std::nullopt;
    if (query.simple_ && isSimple(candidate)) {
        std::string lowered(candidate);
        for (char& ch : lowered)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        return scoreCharacters(std::string_view(query.text_), std::string_view(lowered), query.isOneWord_, ' ',
                               isAsciiLetterOrNumber);
    }
    const std::string lowered = foldedForMatching(candidate);
    const std::vector<std::string_view> characters = UnicodeText::graphemes(lowered);
    return scoreCharacters(query.characters_, characters, query.isOneWord_, std::string_view(" "),
                           [](std::string_view character) { return UnicodeText::isLetterOrNumber(character); });
}

}  // namespace zentrol

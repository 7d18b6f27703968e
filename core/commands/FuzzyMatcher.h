#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrol {

// How well a typed query matches a name, in bands: 1000 equal, 600–799
// prefix, 400–599 start of a word, 200–399 anywhere inside, 101 and up for
// the query's characters in order. Case is ignored; canonically equivalent
// texts match; lengths count user-perceived characters.
struct FuzzyMatcher {
    // A query made ready once, for scoring it against many candidates.
    class Query {
    public:
        explicit Query(std::string_view text);

    private:
        friend struct FuzzyMatcher;
        std::string text_;                     // lower-cased, trimmed, NFC
        std::vector<std::string> characters_;  // its grapheme clusters
        bool ascii_ = true;
        bool simple_ = true;                   // ASCII without CR: one byte per character
        bool isOneWord_ = true;                // only letters and numbers
    };

    // Nothing when the query's characters do not all occur in order.
    static std::optional<int> score(std::string_view query, std::string_view candidate);
    static std::optional<int> score(const Query& query, std::string_view candidate);
};

}  // namespace zentrol

#pragma once

#include <string_view>
#include <vector>

namespace zentrol {

// The pieces of a text between occurrences of a separator.
struct TextSplit {
    enum class Empty { keep, drop };

    static std::vector<std::string_view> split(std::string_view text, std::string_view separator, Empty empty)
    {
        std::vector<std::string_view> pieces;
        size_t start = 0;
        for (;;) {
            const size_t at = separator.empty() ? std::string_view::npos : text.find(separator, start);
            const std::string_view piece =
                text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
            if (empty == Empty::keep || !piece.empty()) pieces.push_back(piece);
            if (at == std::string_view::npos) return pieces;
            start = at + separator.size();
        }
    }
};

}  // namespace zentrol

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/traffic/NameValue.h"

namespace zentrol {

// The pairs of a query string (what follows the "?", without it). Never
// fails: malformed input gives fewer or emptier pairs.
struct QueryParams {
    static std::vector<NameValue> parse(std::optional<std::string_view> query);

    // "+" as a space, then percent escapes as UTF-8; a text whose escapes are
    // broken or not UTF-8 keeps them, with only the plus signs replaced.
    static std::string decodedComponent(std::string_view text);
    // Percent escapes undone; nothing for a "%" without two hex digits or
    // bytes that are not UTF-8.
    static std::optional<std::string> percentDecoded(std::string_view text);
    // The pieces between separators, empty ones dropped ("a;;b" is a, b).
    static std::vector<std::string_view> nonEmptyPieces(std::string_view text, char separator);
};

}  // namespace zentrol

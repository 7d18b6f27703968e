#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zentrol {

// RFC 4648 Base64, standard alphabet, "=" padded, no line breaks.
struct Base64 {
    static std::string encoded(std::string_view bytes);
    // Strict: whole groups of four, the standard alphabet only, "=" only as
    // the last one or two characters; anything else (a line break, a space,
    // URL-safe letters) gives nothing.
    static std::optional<std::string> decoded(std::string_view text);
};

}  // namespace zentrol

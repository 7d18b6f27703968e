#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zentrol {

// UTF-8 as it comes from the kernel and from tools: any byte string, decoded
// with U+FFFD in place of each malformed sequence.
struct Utf8 {
    static bool isValid(std::string_view bytes);
    // The same text with every malformed sequence replaced by U+FFFD.
    static std::string sanitized(std::string_view bytes);
    static std::vector<char32_t> decode(std::string_view bytes);
    static void appendCodePoint(std::string& out, char32_t cp);
};

}  // namespace zentrol

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zentrol {

// Four-character SMC names (keys and data types) and their 32-bit codes, the
// first character in the most significant byte.
struct FourCC {
    // Nothing unless the text is exactly four UTF-8 bytes.
    static std::optional<uint32_t> code(std::string_view text);
    // Always four bytes; invalid UTF-8 becomes U+FFFD, zero bytes stay NULs.
    static std::string string(uint32_t code);
};

}  // namespace zentrol

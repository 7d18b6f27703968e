#include "core/system/FourCC.h"

#include "core/common/Utf8.h"

namespace zentrol {

std::optional<uint32_t> FourCC::code(std::string_view text)
{
    if (text.size() != 4) return std::nullopt;
    uint32_t value = 0;
    for (char c : text) value = (value << 8) | static_cast<uint8_t>(c);
    return value;
}

std::string FourCC::string(uint32_t code)
{
    const char bytes[4] = {static_cast<char>(code >> 24), static_cast<char>(code >> 16), static_cast<char>(code >> 8),
                           static_cast<char>(code)};
    return Utf8::sanitized(std::string_view(bytes, 4));
}

}  // namespace zentrol

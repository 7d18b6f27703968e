#pragma once

#include <string>
#include <string_view>

namespace zentrol {

// Writes a body in chunked transfer coding when the proxy re-frames it.
struct HTTPBodyEncoder {
    // One chunk; nothing for no bytes, so a body never ends by accident.
    static std::string chunk(std::string_view bytes);
    static constexpr std::string_view lastChunk = "0\r\n\r\n";
};

}  // namespace zentrol

#include "core/traffic/HTTPBodyEncoder.h"

#include <fmt/format.h>

namespace zentrol {

std::string HTTPBodyEncoder::chunk(std::string_view bytes)
{
    if (bytes.empty()) return {};
    std::string out = fmt::format("{:x}\r\n", bytes.size());
    out.reserve(out.size() + bytes.size() + 2);
    out.append(bytes).append("\r\n");
    return out;
}

}  // namespace zentrol

#include "core/process/ProcArgs.h"

#include <cstdint>

#include "core/common/Utf8.h"

namespace zentrol {

std::optional<ProcArgs> ProcArgs::parse(std::string_view buffer)
{
    if (buffer.size() < 5) return std::nullopt;
    const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(buffer[i])); };
    const auto count = static_cast<int32_t>(byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24);
    if (count < 0 || count > 65535) return std::nullopt;

    // One string from `pos` to the next zero byte (or the end); `pos` moves past it.
    size_t pos = 4;
    const auto next = [&] {
        const size_t zero = buffer.find('\0', pos);
        const size_t end = zero == std::string_view::npos ? buffer.size() : zero;
        std::string text = Utf8::sanitized(buffer.substr(pos, end - pos));
        pos = zero == std::string_view::npos ? buffer.size() : zero + 1;
        return text;
    };

    ProcArgs result;
    result.executablePath = next();
    while (pos < buffer.size() && buffer[pos] == '\0') ++pos;
    for (int32_t i = 0; i < count && pos < buffer.size(); ++i) result.arguments.push_back(next());
    return result;
}

}  // namespace zentrol

#include "core/traffic/HexDump.h"

#include <algorithm>

#include <fmt/format.h>

namespace zentrol {

std::vector<std::string> HexDump::lines(std::string_view bytes, int64_t limit)
{
    const size_t shown = std::min(bytes.size(), static_cast<size_t>(std::max<int64_t>(limit, 0)));
    std::vector<std::string> out;
    out.reserve(shown / 16 + 2);
    for (size_t offset = 0; offset < shown; offset += 16) {
        const std::string_view row = bytes.substr(offset, std::min<size_t>(16, shown - offset));
        std::string line = fmt::format("{:08x}  ", offset);
        for (size_t slot = 0; slot < 16; ++slot) {
            if (slot == 8) line.push_back(' ');
            if (slot < row.size()) line += fmt::format("{:02x} ", static_cast<unsigned char>(row[slot]));
            else line += "   ";
        }
        line += " |";
        for (const char c : row) line.push_back(c >= 32 && c <= 126 ? c : '.');
        line.push_back('|');
        out.push_back(std::move(line));
    }
    if (shown < bytes.size()) out.push_back(fmt::format("… {} more bytes", bytes.size() - shown));
    return out;
}

}  // namespace zentrol

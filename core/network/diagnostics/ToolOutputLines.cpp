#include "core/network/diagnostics/ToolOutputLines.h"

#include "core/common/AsciiText.h"
#include "core/common/UnicodeText.h"

namespace zentrol {

std::vector<std::string_view> ToolOutputLines::split(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0, i = 0;
    const auto close = [&](size_t end, size_t next) {
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = i = next;
    };
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || c == '\v' || c == '\f') {
            close(i, i + 1);
        } else if (c == '\r') {
            close(i, i + 1 < text.size() && text[i + 1] == '\n' ? i + 2 : i + 1);
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
            close(i, i + 2);
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            close(i, i + 3);
        } else {
            ++i;
        }
    }
    close(text.size(), text.size());
    return lines;
}

std::vector<std::string_view> ToolOutputLines::splitTrimmed(std::string_view text)
{
    auto lines = split(text);
    for (auto& line : lines) line = AsciiText::trimmed(line);
    return lines;
}

std::vector<std::string_view> ToolOutputLines::fields(std::string_view line)
{
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

bool ToolOutputLines::splitKeyValue(std::string_view line, std::string_view& key, std::string_view& value)
{
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    key = AsciiText::trimmed(line.substr(0, colon));
    value = AsciiText::trimmed(line.substr(colon + 1));
    return true;
}

}  // namespace zentrol

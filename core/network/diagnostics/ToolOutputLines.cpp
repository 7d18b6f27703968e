#include "core/network/diagnostics/ToolOutputLines.h"

#include "core/common/AsciiText.h"
#include "core/common/UnicodeText.h"

namespace zentrol {

namespace {

// The length of the line break at `i`, 0 for none; CR LF counts as one.
size_t lineBreakLength(std::string_view text, size_t i)
{
    const auto byte = [&](size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    const unsigned c = byte(i);
    if (c == '\n' || c == '\v' || c == '\f') return 1;
    if (c == '\r') return byte(i + 1) == '\n' ? 2 : 1;
    if (c == 0xC2 && byte(i + 1) == 0x85) return 2;
    if (c == 0xE2 && byte(i + 1) == 0x80 && (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9)) return 3;
    return 0;
}

}  // namespace

std::vector<std::string_view> ToolOutputLines::split(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t length = lineBreakLength(text, i);
        if (length == 0) {
            ++i;
            continue;
        }
        if (i > start) lines.push_back(text.substr(start, i - start));
        start = i += length;
    }
    if (text.size() > start) lines.push_back(text.substr(start));
    return lines;
}

bool ToolOutputLines::hasLineBreak(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i)
        if (lineBreakLength(text, i) > 0) return true;
    return false;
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

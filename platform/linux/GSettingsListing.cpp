#include "platform/linux/GSettingsListing.h"

#include <charconv>

#include "core/network/diagnostics/ToolOutputLines.h"

namespace zentrol {
namespace {

std::string keyOf(std::string_view schema, std::string_view key) { return std::string(schema) + " " + std::string(key); }

}  // namespace

GSettingsListing GSettingsListing::parse(std::string_view listing)
{
    GSettingsListing out;
    for (const auto line : ToolOutputLines::split(listing)) {
        const size_t first = line.find(' ');
        const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
        if (second == std::string_view::npos) continue;
        out.values[std::string(line.substr(0, second))] = std::string(line.substr(second + 1));
    }
    return out;
}

bool GSettingsListing::contains(std::string_view schema, std::string_view key) const
{
    return values.contains(keyOf(schema, key));
}

std::optional<std::string> GSettingsListing::string(std::string_view schema, std::string_view key) const
{
    const auto it = values.find(keyOf(schema, key));
    if (it == values.end()) return std::nullopt;
    std::string_view text = it->second;
    return readString(text);
}

std::optional<int64_t> GSettingsListing::integer(std::string_view schema, std::string_view key) const
{
    const auto it = values.find(keyOf(schema, key));
    return it == values.end() ? std::nullopt : readInteger(it->second);
}

std::optional<bool> GSettingsListing::boolean(std::string_view schema, std::string_view key) const
{
    const auto it = values.find(keyOf(schema, key));
    if (it == values.end() || (it->second != "true" && it->second != "false")) return std::nullopt;
    return it->second == "true";
}

std::vector<std::string> GSettingsListing::strings(std::string_view schema, std::string_view key) const
{
    std::vector<std::string> out;
    const auto it = values.find(keyOf(schema, key));
    if (it == values.end()) return out;
    std::string_view text = it->second;
    if (text.starts_with("@as ")) text.remove_prefix(4);
    if (!text.starts_with('[')) return out;
    text.remove_prefix(1);
    while (auto item = readString(text)) {
        out.push_back(std::move(*item));
        while (text.starts_with(' ') || text.starts_with(',')) text.remove_prefix(1);
    }
    return out;
}

std::optional<std::string> GSettingsListing::readString(std::string_view& text)
{
    while (text.starts_with(' ')) text.remove_prefix(1);
    if (text.empty() || (text.front() != '\'' && text.front() != '"')) return std::nullopt;
    const char quote = text.front();
    std::string out;
    for (size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            const char e = text[++i];
            out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else if (c == quote) {
            text.remove_prefix(i + 1);
            return out;
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

std::optional<int64_t> GSettingsListing::readInteger(std::string_view text)
{
    if (text.starts_with("uint32 ") || text.starts_with("int32 ")) text.remove_prefix(text.find(' ') + 1);
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string GSettingsListing::quoted(std::string_view text)
{
    std::string out = "'";
    for (const char c : text) {
        if (c == '\\' || c == '\'') out += '\\';
        out += c;
    }
    return out + "'";
}

}  // namespace zentrol

#include "platform/linux/KeyFile.h"

#include "core/common/AsciiText.h"

namespace zentrol::keyfile {
namespace {

std::string_view trimmed(std::string_view text) { return AsciiText::trimmed(text, " \t\r"); }

}  // namespace

KeyFile readKeyFile(std::string_view text, bool continuation)
{
    KeyFile groups;
    std::string group;
    std::string pending;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        std::string_view raw = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? text.size() : end + 1;

        std::string_view line = trimmed(raw);
        if (pending.empty() && (line.empty() || line.front() == '#' || line.front() == ';')) continue;
        if (continuation && !line.empty() && line.back() == '\\' && start < text.size()) {
            pending.append(line.substr(0, line.size() - 1));
            pending.push_back(' ');
            continue;
        }
        std::string joined = pending + std::string(line);
        pending.clear();
        line = joined;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            group = close == std::string_view::npos ? std::string() : std::string(line.substr(1, close - 1));
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos || group.empty()) continue;
        const std::string key(trimmed(line.substr(0, equals)));
        groups[group][key].emplace_back(trimmed(line.substr(equals + 1)));
    }
    return groups;
}

const std::vector<std::string>* values(const KeyFile& file, const std::string& group, const std::string& key)
{
    const auto g = file.find(group);
    if (g == file.end()) return nullptr;
    const auto k = g->second.find(key);
    return k == g->second.end() ? nullptr : &k->second;
}

std::optional<std::string> lastValue(const KeyFile& file, const std::string& group, const std::string& key)
{
    const auto* all = values(file, group, key);
    if (!all || all->empty()) return std::nullopt;
    return all->back();
}

bool isTrue(const std::optional<std::string>& value) { return value && (*value == "true" || *value == "1"); }
bool isFalse(const std::optional<std::string>& value) { return value && (*value == "false" || *value == "0"); }

std::string unescapeDesktopString(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c != '\\' || i + 1 >= value.size()) {
            out.push_back(c);
            continue;
        }
        const char next = value[++i];
        switch (next) {
        case 's': out.push_back(' '); break;
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case 'r': out.push_back('\r'); break;
        case '\\': out.push_back('\\'); break;
        default:
            out.push_back('\\');
            out.push_back(next);
        }
    }
    return out;
}

std::string quotedExecArgument(std::string_view argument)
{
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    if (!argument.empty() && argument.find_first_of(reserved) == std::string_view::npos) {
        std::string out;
        for (const char c : argument) {
            if (c == '%') out += '%';
            out.push_back(c);
        }
        return out;
    }
    std::string out = "\"";
    for (const char c : argument) {
        if (c == '\\') {
            out += "\\\\\\\\";
            continue;
        }
        if (c == '"' || c == '`' || c == '$') out += "\\\\";
        if (c == '%') {
            out += "%%";
            continue;
        }
        out.push_back(c);
    }
    return out + "\"";
}

}  // namespace zentrol::keyfile

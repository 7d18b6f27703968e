#include "platform/linux/ProcStat.h"

#include <string.h>

#include <array>
#include <charconv>

#include "platform/linux/ProcFiles.h"

namespace zentrol {
namespace {

template <class T>
bool number(std::string_view text, T& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// What separates fields: a table, as every character of the line is looked at.
constexpr auto blanks = [] {
    std::array<bool, 256> table{};
    table[' '] = table['\t'] = table['\n'] = true;
    return table;
}();

}  // namespace

std::optional<std::string_view> ProcStat::nameIn(std::string_view line)
{
    const size_t open = line.find('(');
    // The last parenthesis: the name may hold any, so the line is searched from its end.
    const auto* last = line.empty() ? nullptr : static_cast<const char*>(::memrchr(line.data(), ')', line.size()));
    const size_t close = last ? static_cast<size_t>(last - line.data()) : std::string_view::npos;
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    return line.substr(open + 1, close - open - 1);
}

std::optional<ProcStat> ProcStat::parse(std::string_view line)
{
    const auto name = nameIn(line);
    if (!name) return std::nullopt;
    ProcStat stat;
    stat.name = std::string(*name);

    // Walk the fields after the name without building a list: field 3 first.
    // Fields 3 to 22 must be there; the later ones are read where present.
    const auto blank = [](char c) { return blanks[static_cast<unsigned char>(c)]; };
    const char* at = name->data() + name->size() + 1;
    const char* const end = line.data() + line.size();
    int field = 2;
    bool complete = false;
    while (true) {
        while (at != end && blank(*at)) ++at;
        if (at == end) break;
        const char* const start = at;
        while (at != end && !blank(*at)) ++at;
        const std::string_view text(start, static_cast<size_t>(at - start));
        ++field;
        bool ok = true;
        switch (field) {
        case 3:
            ok = text.size() == 1;
            stat.state = text.front();
            break;
        case 4: ok = number(text, stat.ppid); break;
        case 9: number(text, stat.flags); break;  // a hint only: unreadable means none
        case 14: ok = number(text, stat.userTicks); break;
        case 15: ok = number(text, stat.systemTicks); break;
        case 20: ok = number(text, stat.threads); break;
        case 22:
            ok = number(text, stat.startTicks);
            complete = ok;
            break;
        case 26: ok = number(text, stat.startCode); break;
        case 27: ok = number(text, stat.endCode); break;
        case 28: ok = number(text, stat.startStack); break;
        case 48: ok = number(text, stat.argumentsStart); break;
        case 51: ok = number(text, stat.environmentEnd); break;
        default: break;
        }
        if (!ok) {
            if (!complete) return std::nullopt;
            break;
        }
        if (field == 51) break;
    }
    if (!complete) return std::nullopt;
    return stat;
}

std::optional<ProcStat> ProcStat::read(int32_t pid, const std::string& procRoot)
{
    if (pid <= 0) return std::nullopt;
    std::string text;
    if (ProcFiles::read(ProcFiles::pidFolder(procRoot, pid) + "/stat", text) != 0) return std::nullopt;
    return parse(text);
}

}  // namespace zentrol

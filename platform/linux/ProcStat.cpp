#include "platform/linux/ProcStat.h"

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

}  // namespace

std::optional<ProcStat> ProcStat::parse(std::string_view line)
{
    const size_t open = line.find('(');
    const size_t close = line.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    ProcStat stat;
    stat.name = std::string(line.substr(open + 1, close - open - 1));

    // Walk the fields after the name without building a list: field 3 first.
    std::string_view rest = line.substr(close + 1);
    int field = 2;
    bool complete = false;
    while (!rest.empty()) {
        const size_t start = rest.find_first_not_of(" \t\n");
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        const size_t end = rest.find_first_of(" \t\n");
        const std::string_view text = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
        ++field;
        bool ok = true;
        switch (field) {
        case 3:
            ok = text.size() == 1;
            stat.state = text.front();
            break;
        case 4: ok = number(text, stat.ppid); break;
        case 14: ok = number(text, stat.userTicks); break;
        case 15: ok = number(text, stat.systemTicks); break;
        case 20: ok = number(text, stat.threads); break;
        case 22:
            ok = number(text, stat.startTicks);
            complete = ok;
            break;
        default: break;
        }
        if (!ok) return std::nullopt;
        if (complete) break;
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

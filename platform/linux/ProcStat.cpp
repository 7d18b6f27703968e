#include "platform/linux/ProcStat.h"

#include <charconv>
#include <vector>

#include "core/common/AtomicFile.h"
#include "core/network/diagnostics/ToolOutputLines.h"

namespace zentrol {

std::optional<ProcStat> ProcStat::parse(std::string_view line)
{
    const size_t close = line.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    const auto f = ToolOutputLines::fields(line.substr(close + 1));
    // f[0] is field 3 (the state).
    if (f.size() < 20) return std::nullopt;
    const auto number = [&](size_t field, uint64_t& value) {
        const auto text = f[field - 3];
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        return ec == std::errc() && end == text.data() + text.size();
    };
    ProcStat stat;
    if (!number(14, stat.userTicks) || !number(15, stat.systemTicks) || !number(22, stat.startTicks))
        return std::nullopt;
    return stat;
}

std::optional<ProcStat> ProcStat::read(int32_t pid, const std::string& procRoot)
{
    if (pid <= 0) return std::nullopt;
    const auto file = AtomicFile::read(procRoot + "/" + std::to_string(pid) + "/stat", 4096);
    if (!file.bytes) return std::nullopt;
    return parse(*file.bytes);
}

}  // namespace zentrol

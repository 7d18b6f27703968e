#include "platform/linux/HostCPUReader.h"

#include <charconv>

#include "platform/linux/ProcFiles.h"

namespace zentrol {

std::optional<HostCPUTicks> HostCPUReader::parseCounters(std::string_view text)
{
    uint64_t fields[8] = {};
    int count = 0;
    while (count < 8) {
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        if (text.empty() || text.front() == '\n') break;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), fields[count]);
        if (ec != std::errc()) return std::nullopt;
        text.remove_prefix(static_cast<size_t>(end - text.data()));
        ++count;
    }
    if (count < 4) return std::nullopt;
    // user nice system idle iowait irq softirq steal
    const uint64_t user = fields[0], nice = fields[1], system = fields[2] + fields[5] + fields[6] + fields[7];
    const uint64_t idle = fields[3] + fields[4];
    return HostCPUTicks{static_cast<uint32_t>(user), static_cast<uint32_t>(system), static_cast<uint32_t>(idle),
                        static_cast<uint32_t>(nice)};
}

std::optional<HostCPUTicks> HostCPUReader::parse(const std::string& procStat)
{
    const std::string_view text(procStat);
    if (text.substr(0, 4) != "cpu ") return std::nullopt;
    return parseCounters(text.substr(4));  // stops at the line's end
}

std::optional<HostCPUTicks> HostCPUReader::read(const std::string& procRoot)
{
    std::string text;
    if (ProcFiles::read(procRoot + "/stat", text) != 0) return std::nullopt;
    return parse(text);
}

std::optional<std::vector<HostCPUTicks>> HostCPUReader::parsePerCore(std::string_view text)
{
    std::vector<HostCPUTicks> cores;
    while (!text.empty()) {
        const std::string_view line = ProcFiles::nextLine(text);
        if (line.size() < 4 || !line.starts_with("cpu") || line[3] < '0' || line[3] > '9') continue;
        const size_t space = line.find(' ');
        if (space == std::string_view::npos) return std::nullopt;
        const auto ticks = parseCounters(line.substr(space));
        if (!ticks) return std::nullopt;
        cores.push_back(*ticks);
    }
    if (cores.empty()) return std::nullopt;
    return cores;
}

std::optional<std::vector<HostCPUTicks>> HostCPUReader::readPerCore(const std::string& procRoot)
{
    std::string text;
    if (ProcFiles::read(procRoot + "/stat", text) != 0) return std::nullopt;
    return parsePerCore(text);
}

}  // namespace zentrol

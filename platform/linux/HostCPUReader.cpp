#include "zentrol/platform/HostCPUReader.h"

#include <charconv>
#include <string_view>

#include "core/common/AtomicFile.h"

namespace zentrol {

std::optional<HostCPUTicks> HostCPUReader::parse(const std::string& procStat)
{
    std::string_view text(procStat);
    if (text.substr(0, 4) != "cpu ") return std::nullopt;
    text.remove_prefix(4);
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

std::optional<HostCPUTicks> HostCPUReader::read(const std::string& procRoot)
{
    const auto file = AtomicFile::read(procRoot + "/stat", 1 << 20);
    if (!file.bytes) return std::nullopt;
    return parse(*file.bytes);
}

}  // namespace zentrol

#include "platform/linux/LinuxMemoryParser.h"

#include <charconv>
#include <limits>

#include "core/common/AsciiText.h"
#include "platform/linux/ProcFiles.h"

namespace zentrol {
namespace {

std::string_view trimmed(std::string_view s) { return AsciiText::trimmed(s, " \t\r"); }

// Calls f(line) for each line until it returns true.
template <class F>
void eachLine(std::string_view text, F f)
{
    while (!text.empty())
        if (f(ProcFiles::nextLine(text))) return;
}

uint64_t saturatingMultiply(uint64_t a, uint64_t b)
{
    if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a) return std::numeric_limits<uint64_t>::max();
    return a * b;
}

// avg10 of the "some" or "full" line.
std::optional<double> avg10(std::string_view psi, std::string_view kind)
{
    std::optional<double> result;
    eachLine(psi, [&](std::string_view line) {
        line = trimmed(line);
        if (line.substr(0, kind.size()) != kind || line.size() == kind.size() || line[kind.size()] != ' ') return false;
        const size_t at = line.find("avg10=");
        if (at == std::string_view::npos) return true;
        const std::string_view rest = line.substr(at + 6);
        double value = 0;
        const auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
        if (ec == std::errc() && ptr != rest.data()) result = value;
        return true;
    });
    return result;
}

}  // namespace

std::optional<uint64_t> LinuxMemoryParser::meminfoBytes(std::string_view meminfo, std::string_view key)
{
    std::optional<uint64_t> result;
    eachLine(meminfo, [&](std::string_view line) {
        if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ':') return false;
        const std::string_view rest = trimmed(line.substr(key.size() + 1));
        uint64_t value = 0;
        const auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
        if (ec != std::errc() || ptr == rest.data()) return true;
        const std::string_view unit = trimmed(std::string_view(ptr, static_cast<size_t>(rest.data() + rest.size() - ptr)));
        result = unit == "kB" ? saturatingMultiply(value, 1024) : value;
        return true;
    });
    return result;
}

std::optional<MemorySnapshot> LinuxMemoryParser::snapshot(std::string_view meminfo, uint64_t pageSize, uint64_t totalBytes)
{
    const auto free = meminfoBytes(meminfo, "MemFree");
    if (!free || pageSize == 0) return std::nullopt;
    const auto pages = [&](std::initializer_list<std::string_view> keys) {
        uint64_t sum = 0;
        for (std::string_view key : keys) sum += meminfoBytes(meminfo, key).value_or(0) / pageSize;
        return sum;
    };
    MemorySnapshot s;
    s.pageSize = pageSize;
    s.totalBytes = totalBytes;
    s.free = *free / pageSize;
    s.active = pages({"Active"});
    s.inactive = pages({"Inactive"});
    s.wired = pages({"Unevictable", "SUnreclaim", "KernelStack", "PageTables"});
    s.compressed = pages({"Zswap"});
    s.internalPages = pages({"AnonPages", "Shmem"});
    s.externalPages = pages({"Active(file)", "Inactive(file)"});
    return s;
}

std::optional<SwapUsage> LinuxMemoryParser::swap(std::string_view meminfo, bool isEncrypted)
{
    const auto total = meminfoBytes(meminfo, "SwapTotal");
    const auto free = meminfoBytes(meminfo, "SwapFree");
    if (!total || !free) return std::nullopt;
    return SwapUsage(*total, *total > *free ? *total - *free : 0, isEncrypted);
}

int LinuxMemoryParser::pressureLevel(std::optional<std::string_view> psi)
{
    if (!psi) return 1;
    const double some = avg10(*psi, "some").value_or(0);
    const double full = avg10(*psi, "full").value_or(0);
    if (full >= 10 || some >= 40) return 4;
    if (some >= 10) return 2;
    return 1;
}

}  // namespace zentrol

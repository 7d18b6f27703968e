#include "platform/linux/ProcStatus.h"

#include "platform/linux/ProcFiles.h"

namespace zentrol {
namespace {

// "  1234 kB" in bytes.
std::optional<uint64_t> kilobytes(std::string_view value)
{
    const auto kb = ProcFiles::leadingNumber(value);
    if (!kb || *kb > UINT64_MAX / 1024) return std::nullopt;
    return *kb * 1024;
}

// "Uid:\treal\teffective\tsaved\tfs": the effective one.
std::optional<uint32_t> effective(std::string_view value)
{
    const size_t first = value.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    const size_t gap = value.find_first_of(" \t", first);
    if (gap == std::string_view::npos) return std::nullopt;
    const auto id = ProcFiles::leadingNumber(value.substr(gap));
    if (!id || *id > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(*id);
}

}  // namespace

ProcStatus ProcStatus::parse(std::string_view text)
{
    ProcStatus status;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, colon);
        const std::string_view value = line.substr(colon + 1);
        if (key == "Uid") status.effectiveUID = effective(value);
        else if (key == "VmRSS") status.residentBytes = kilobytes(value);
        else if (key == "RssAnon") status.anonymousBytes = kilobytes(value);
        else if (key == "VmSwap") status.swapBytes = kilobytes(value);
        else if (key == "VmHWM") status.highWaterBytes = kilobytes(value);
        else if (key == "Threads") {
            if (const auto n = ProcFiles::leadingNumber(value); n && *n <= INT64_MAX) status.threads = static_cast<int64_t>(*n);
        } else if (key == "voluntary_ctxt_switches") status.voluntarySwitches = ProcFiles::leadingNumber(value);
    }
    return status;
}

}  // namespace zentrol

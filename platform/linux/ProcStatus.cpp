#include "platform/linux/ProcStatus.h"

#include <cstring>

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
    const char* at = text.data();
    const char* const end = at + text.size();
    while (at < end) {
        const auto* newline = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
        const char* const lineEnd = newline ? newline : end;
        const std::string_view line(at, static_cast<size_t>(lineEnd - at));
        at = newline ? newline + 1 : end;
        // Every key read begins with one of these: the other fifty-odd lines
        // of the file are passed over at their first letter.
        if (line.empty()) continue;
        switch (line.front()) {
        case 'U':
        case 'V':
        case 'R':
        case 'T':
        case 'v': break;
        default: continue;
        }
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

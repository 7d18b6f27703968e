#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/system/MemoryPressure.h"
#include "core/system/MemorySnapshot.h"
#include "core/system/SwapUsage.h"

namespace zentrol {

// Linux's memory files rendered as the page counts, pressure level and swap
// reading the memory models take.
struct LinuxMemoryParser {
    // /proc/meminfo in page counts of `pageSize`: wired is unevictable plus
    // unreclaimable slab, kernel stacks and page tables; compressed is zswap;
    // internal is anonymous plus shared memory; external the file pages.
    // Nothing when the text lacks MemFree or the page size is 0.
    static std::optional<MemorySnapshot> snapshot(std::string_view meminfo, uint64_t pageSize, uint64_t totalBytes);

    // SwapTotal and SwapFree of /proc/meminfo; nothing when either is missing.
    static std::optional<SwapUsage> swap(std::string_view meminfo, bool isEncrypted);

    // The kernel level number (1, 2 or 4) from /proc/pressure/memory:
    // stalls of every task or many tasks are critical, some stall a warning.
    // Unreadable or missing text is normal.
    static int pressureLevel(std::optional<std::string_view> psi);

    // One "Key:   123 kB" value of /proc/meminfo, in bytes.
    static std::optional<uint64_t> meminfoBytes(std::string_view meminfo, std::string_view key);
};

}  // namespace zentrol

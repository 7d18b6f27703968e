#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/process/ProcArgs.h"

namespace zentrol {

// A process's argument area in the layout the Mac's kernel hands out
// (argument count as 32-bit little endian, executable path, zero bytes, then
// each argument ended by a zero byte), packed from /proc/PID/cmdline and the
// /proc/PID/exe link so that ProcArgs::parse reads both alike.
struct ProcessArgumentsReader {
    // The most of /proc/PID/cmdline that is read.
    static constexpr uint64_t maxBytes = 4 << 20;

    // The area for a cmdline (zero-separated arguments) and an executable
    // path; absent when there are no arguments (kernel threads, zombies).
    static std::optional<std::string> pack(std::string_view cmdline, std::string_view executablePath);
    // Absent when the process is gone or its arguments can't be read. An
    // unreadable exe link (another user's process) gives an empty path.
    static std::optional<std::string> read(int32_t pid, const std::string& procRoot = "/proc");
    // That area parsed.
    static std::optional<ProcArgs> arguments(int32_t pid, const std::string& procRoot = "/proc");
};

}  // namespace zentrol

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrol {

// The executable path and argument vector a process was started with.
struct ProcArgs {
    std::string executablePath;
    std::vector<std::string> arguments;  // the first is what the program was started as

    // Reads a process's whole argument area: a 32-bit little-endian argument
    // count, the executable path, padding zero bytes, then the arguments, each
    // ended by a zero byte (the environment after them is never read). Absent
    // when the buffer is not in that layout; a short buffer gives the
    // arguments it holds.
    static std::optional<ProcArgs> parse(std::string_view buffer);

    friend bool operator==(const ProcArgs&, const ProcArgs&) = default;
};

}  // namespace zentrol

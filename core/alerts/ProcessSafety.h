#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zentrol {

// Refuses to quit, suspend or signal what must not be touched.
struct ProcessSafety {
    // Why the process must not be quit or signalled, or nothing when it may be.
    static std::optional<std::string> quitRefusal(int32_t pid, std::string_view name, int32_t ownPID);
};

}  // namespace zentrol

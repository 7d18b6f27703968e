#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/LogindInhibitor.h"

namespace zentrol {

// logind's ListInhibitors on the system bus (DBUS_SYSTEM_BUS_ADDRESS when
// set). Nothing when there is no bus, no logind, or no answer in time.
struct LogindInhibitorReader {
    static constexpr uint64_t timeoutMicroseconds = 2'000'000;

    static std::optional<std::vector<LogindInhibitor>> list();
    // The same on a bus given by address (tests run a private one).
    static std::optional<std::vector<LogindInhibitor>> list(const std::string& busAddress);
};

}  // namespace zentrol

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/system/PowerAssertion.h"
#include "platform/linux/LogindInhibitor.h"

namespace zentrol {

// logind's ListInhibitors on the system bus (DBUS_SYSTEM_BUS_ADDRESS when
// set). Nothing when there is no bus, no logind, or no answer in time.
struct LogindInhibitorReader {
    static constexpr uint64_t timeoutMicroseconds = 2'000'000;

    static std::optional<std::vector<LogindInhibitor>> list();
    // The same on a bus given by address (tests run a private one).
    static std::optional<std::vector<LogindInhibitor>> list(const std::string& busAddress);
    // The inhibitors that keep the machine awake, as power assertions by
    // process; none when logind cannot be asked.
    static std::vector<PowerAssertion> assertions();
};

}  // namespace zentrol

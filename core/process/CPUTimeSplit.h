#pragma once

#include <cstdint>
#include <string>

#include "core/system/MachTimebase.h"

namespace zentrol {

// The CPU time a process has used so far, in user and in system mode.
struct CPUTimeSplit {
    double userSeconds = 0;
    double systemSeconds = 0;

    CPUTimeSplit() = default;
    // Negative and NaN values become 0.
    CPUTimeSplit(double userSeconds, double systemSeconds);
    // From absolute-time ticks; the conversion saturates instead of overflowing.
    CPUTimeSplit(uint64_t userTicks, uint64_t systemTicks, MachTimebase timebase);

    double total() const { return userSeconds + systemSeconds; }
    // User seconds over the total; 0 when the total is not above 0.
    double userFraction() const;

    // "0:07.25", "12:03.50", "2:05:09.00".
    static std::string clockText(double seconds);
    // "0.50s", "12.3s", then the shared duration text from a minute on.
    static std::string shortText(double seconds);

    friend bool operator==(const CPUTimeSplit&, const CPUTimeSplit&) = default;
};

}  // namespace zentrol

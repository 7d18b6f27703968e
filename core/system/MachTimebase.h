#pragma once

#include <cstdint>

namespace zentrol {

// Turns the kernel's absolute-time ticks into nanoseconds: ticks × numer ÷ denom.
// On Linux the sampler reads clock ticks, so its time base is {1e9 / CLK_TCK, 1}.
struct MachTimebase {
    uint32_t numer = 1;
    uint32_t denom = 1;

    MachTimebase() = default;
    // A denom of 0 is stored as 1, so a time base never divides by zero.
    MachTimebase(uint32_t n, uint32_t d) : numer(n), denom(d == 0 ? 1 : d) {}
    static MachTimebase identity() { return {1, 1}; }

    // Saturates at the largest 64-bit value instead of overflowing.
    uint64_t nanoseconds(uint64_t ticks) const;

    friend bool operator==(const MachTimebase&, const MachTimebase&) = default;
};

}  // namespace zentrol

#pragma once

#include <cstdint>
#include <optional>

namespace zentrol {

// Deltas and rates of cumulative counters that never invent a spike.
struct CounterMath {
    // current − previous, absent when the counter went back.
    static std::optional<uint64_t> delta(uint64_t previous, uint64_t current);
    // A delta that survives one wrap of a counter `bits` wide (1…63); any
    // other width subtracts modulo 2^64.
    static uint64_t wrappingDelta(uint64_t previous, uint64_t current, int64_t bits);
    // delta per second over an interval in nanoseconds; absent for 0 ns.
    static std::optional<double> rate(uint64_t delta, uint64_t intervalNs);
};

}  // namespace zentrol

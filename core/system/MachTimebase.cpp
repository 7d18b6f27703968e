#include "core/system/MachTimebase.h"

#include <limits>

namespace zentrol {

uint64_t MachTimebase::nanoseconds(uint64_t ticks) const
{
    if (numer == denom) return ticks;
    constexpr uint64_t maxValue = std::numeric_limits<uint64_t>::max();
    const uint64_t q = ticks / denom;
    const uint64_t r = ticks % denom;
    uint64_t whole = 0;
    if (__builtin_mul_overflow(static_cast<uint64_t>(numer), q, &whole)) return maxValue;
    // numer × r fits: both are below 2^32.
    const uint64_t part = static_cast<uint64_t>(numer) * r / denom;
    uint64_t sum = 0;
    if (__builtin_add_overflow(whole, part, &sum)) return maxValue;
    return sum;
}

}  // namespace zentrol

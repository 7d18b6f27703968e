#include "core/process/CounterMath.h"

#include <cmath>

namespace zentrol {

std::optional<uint64_t> CounterMath::delta(uint64_t previous, uint64_t current)
{
    if (current < previous) return std::nullopt;
    return current - previous;
}

uint64_t CounterMath::wrappingDelta(uint64_t previous, uint64_t current, int64_t bits)
{
    if (bits < 1 || bits > 63) return current - previous;
    const uint64_t modulus = uint64_t{1} << bits;
    const uint64_t mask = modulus - 1;
    const uint64_t p = previous & mask;
    const uint64_t c = current & mask;
    if (c >= p) return c - p;
    return modulus - p + c;
}

std::optional<double> CounterMath::rate(uint64_t delta, uint64_t intervalNs)
{
    if (intervalNs == 0) return std::nullopt;
    const double value = static_cast<double>(delta) / (static_cast<double>(intervalNs) / 1'000'000'000.0);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace zentrol

#include "core/traffic/TokenBucket.h"

#include <algorithm>

namespace zentrol {

TokenBucket::TokenBucket(double rate, std::optional<double> burstBytes)
    : bytesPerSec(std::max(rate, 1.0)),
      burst(burstBytes ? *burstBytes : std::max(rate * 0.25, 1.0)),
      tokens(burst)
{
}

double TokenBucket::take(int64_t bytes, double now)
{
    const double level = last ? std::min(tokens + (now - *last) * bytesPerSec, burst) : tokens;
    last = now;
    tokens = level - static_cast<double>(bytes);
    return tokens >= 0 ? 0 : -tokens / bytesPerSec;
}

}  // namespace zentrol

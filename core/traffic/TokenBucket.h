#pragma once

#include <cstdint>
#include <optional>

namespace zentrol {

// Paces bytes to a rate. The caller passes the time in seconds; a take is
// never refused: its debt is carried into later takes.
struct TokenBucket {
    double bytesPerSec = 1;
    double burst = 1;
    double tokens = 1;
    std::optional<double> last;

    // The default burst is a quarter of a second's worth, at least 1 byte.
    explicit TokenBucket(double bytesPerSec, std::optional<double> burst = std::nullopt);

    // Seconds to wait before sending `bytes` (0: send now).
    double take(int64_t bytes, double now);
};

}  // namespace zentrol

#pragma once

#include <algorithm>
#include <cmath>

#include "core/common/Date.h"

namespace zentrol {

// A forced fan goes back to automatic control at `expiry` unless renewed.
struct FanLease {
    static constexpr double defaultSeconds = 30.0;  // for a length that is not a finite number
    static constexpr double minSeconds = 1.0;
    static constexpr double maxSeconds = 60.0;

    Date expiry;

    FanLease() = default;
    FanLease(double seconds, Date now) : expiry(now + length(seconds)) {}

    static double length(double requestedSeconds)
    {
        if (!std::isfinite(requestedSeconds)) return defaultSeconds;
        return std::clamp(requestedSeconds, minSeconds, maxSeconds);
    }
    bool isExpired(Date at) const { return at >= expiry; }

    friend bool operator==(const FanLease&, const FanLease&) = default;
};

}  // namespace zentrol

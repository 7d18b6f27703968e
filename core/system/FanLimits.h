#pragma once

#include <optional>

#include "core/system/SensorSnapshot.h"

namespace zentrol {

// A fan's speed range: finite, 0 ≤ min < max ≤ 12000 rpm.
struct FanLimits {
    double minRPM = 0;
    double maxRPM = 0;

    static std::optional<FanLimits> validated(std::optional<double> min, std::optional<double> max);
    static std::optional<FanLimits> from(const FanReading& reading)
    {
        return validated(reading.minRPM, reading.maxRPM);
    }

    // Into min…max; a NaN or infinite speed gives the minimum.
    double clamp(double rpm) const;
    // min + (max − min) × fraction, the fraction clamped into 0…1 (NaN counts as 0).
    double rpm(double fraction) const;
    // Where a speed lies between min (0) and max (1); NaN or infinite gives 0.
    double fraction(double rpm) const;

    friend bool operator==(const FanLimits&, const FanLimits&) = default;
};

}  // namespace zentrol

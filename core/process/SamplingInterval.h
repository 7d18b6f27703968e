#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace zentrol {

// How often the live monitor samples while a window is visible.
enum class SamplingInterval { one, two, five };

inline constexpr std::array allSamplingIntervals{SamplingInterval::one, SamplingInterval::two, SamplingInterval::five};

// Seconds.
constexpr double rawValue(SamplingInterval interval)
{
    switch (interval) {
    case SamplingInterval::one: return 1.0;
    case SamplingInterval::two: return 2.0;
    case SamplingInterval::five: return 5.0;
    }
    return 2.0;
}

// 1.0, 2.0 and 5.0 only; anything else (NaN included) is no interval.
constexpr std::optional<SamplingInterval> samplingIntervalFromRaw(double seconds)
{
    for (SamplingInterval i : allSamplingIntervals)
        if (rawValue(i) == seconds) return i;
    return std::nullopt;
}

constexpr std::string_view title(SamplingInterval interval)
{
    switch (interval) {
    case SamplingInterval::one: return "1 s";
    case SamplingInterval::two: return "2 s";
    case SamplingInterval::five: return "5 s";
    }
    return "2 s";
}

// Used when no valid interval is stored.
inline constexpr SamplingInterval standardSamplingInterval = SamplingInterval::two;

// The stored setting "zentrol.samplingInterval": missing or any other value reads as the standard.
constexpr SamplingInterval samplingIntervalFromSetting(std::optional<double> stored)
{
    if (!stored) return standardSamplingInterval;
    return samplingIntervalFromRaw(*stored).value_or(standardSamplingInterval);
}

}  // namespace zentrol

#pragma once

#include <array>
#include <optional>
#include <string>


namespace zentrol {

// The user's sampling period; the raw value is the period in seconds, stored
// as a double under "zentrol.samplingInterval".
enum class SamplingInterval { one, two, five };

inline constexpr std::array allSamplingIntervals{SamplingInterval::one, SamplingInterval::two, SamplingInterval::five};

constexpr double rawValue(SamplingInterval interval)
{
    switch (interval) {
    case SamplingInterval::one: return 1.0;
    case SamplingInterval::two: return 2.0;
    case SamplingInterval::five: return 5.0;
    }
    return 2.0;
}

constexpr std::optional<SamplingInterval> samplingIntervalFromRaw(double seconds)
{
    for (SamplingInterval interval : allSamplingIntervals)
        if (rawValue(interval) == seconds) return interval;
    return std::nullopt;
}

// The stored setting: a missing or any other value reads as two seconds.
constexpr SamplingInterval samplingIntervalFromSetting(std::optional<double> stored)
{
    if (!stored) return SamplingInterval::two;
    return samplingIntervalFromRaw(*stored).value_or(SamplingInterval::two);
}

// "1 s", "2 s", "5 s"
inline std::string title(SamplingInterval interval)
{
    return std::to_string(static_cast<int>(rawValue(interval))) + " s";
}

}  // namespace zentrol

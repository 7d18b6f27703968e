#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/common/Date.h"
#include "core/common/EnumRaw.h"
#include "core/system/FanCurve.h"

namespace zentrol {

// How long Max runs; the raw value (minutes) is the stored form.
enum class FanMaxDuration : int { fifteen = 15, thirty = 30, sixty = 60 };

inline constexpr std::array allFanMaxDurations{FanMaxDuration::fifteen, FanMaxDuration::thirty, FanMaxDuration::sixty};

constexpr std::optional<FanMaxDuration> fanMaxDurationFromRaw(int64_t minutes)
{
    for (FanMaxDuration d : allFanMaxDurations)
        if (static_cast<int64_t>(d) == minutes) return d;
    return std::nullopt;
}
constexpr int minutes(FanMaxDuration d) { return static_cast<int>(d); }
constexpr double seconds(FanMaxDuration d) { return minutes(d) * 60.0; }
std::string title(FanMaxDuration d);  // "15 min"

enum class FanModeKind { automatic, manual, max, curve };

constexpr std::string_view rawValue(FanModeKind k)
{
    switch (k) {
    case FanModeKind::automatic: return "automatic";
    case FanModeKind::manual: return "manual";
    case FanModeKind::max: return "max";
    case FanModeKind::curve: return "curve";
    }
    return "automatic";
}

constexpr std::string_view title(FanModeKind k)
{
    switch (k) {
    case FanModeKind::automatic: return "Automatic";
    case FanModeKind::manual: return "Manual";
    case FanModeKind::max: return "Max";
    case FanModeKind::curve: return "Curve";
    }
    return "Automatic";
}

template <>
struct EnumCases<FanModeKind> {
    static constexpr std::array all{FanModeKind::automatic, FanModeKind::manual, FanModeKind::max, FanModeKind::curve};
};

// What the user asked the fans to do.
struct FanMode {
    struct Automatic {
        friend bool operator==(const Automatic&, const Automatic&) = default;
    };
    // Fixed speeds by fan index; a fan missing from the map runs at its minimum.
    struct Manual {
        std::map<int64_t, double> rpm;
        friend bool operator==(const Manual&, const Manual&) = default;
    };
    // Every fan at its maximum until then.
    struct Max {
        Date until;
        friend bool operator==(const Max&, const Max&) = default;
    };
    struct Curve {
        FanCurve curve;
        friend bool operator==(const Curve&, const Curve&) = default;
    };

    std::variant<Automatic, Manual, Max, Curve> value;

    static FanMode automatic() { return {Automatic{}}; }
    static FanMode manual(std::map<int64_t, double> rpm) { return {Manual{std::move(rpm)}}; }
    static FanMode max(Date until) { return {Max{until}}; }
    static FanMode curve(FanCurve c) { return {Curve{std::move(c)}}; }

    FanModeKind kind() const;

    friend bool operator==(const FanMode&, const FanMode&) = default;
};

// Why forced control ended.
enum class FanReleaseReason { userChoice, maxFinished, temperatureUnavailable, noLimits, sleep, helperUnavailable };

// The sentence shown; nothing when the user chose it or the Mac went to sleep.
constexpr std::optional<std::string_view> message(FanReleaseReason r)
{
    switch (r) {
    case FanReleaseReason::userChoice: return std::nullopt;
    case FanReleaseReason::maxFinished: return "Max finished. Back to Automatic.";
    case FanReleaseReason::temperatureUnavailable: return "Back to Automatic: temperatures unavailable.";
    case FanReleaseReason::noLimits: return "Back to Automatic: fan limits unavailable.";
    case FanReleaseReason::sleep: return std::nullopt;
    case FanReleaseReason::helperUnavailable: return "Back to Automatic: helper not responding.";
    }
    return std::nullopt;
}

}  // namespace zentrol

#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <variant>
#include <vector>

#include "core/common/Date.h"
#include "core/system/FanMode.h"
#include "core/system/SensorSnapshot.h"

namespace zentrol {

// What the fan controller should do now: give the fans back, or set speeds.
struct FanPlan {
    struct Automatic {
        FanReleaseReason reason = FanReleaseReason::userChoice;
        friend bool operator==(const Automatic&, const Automatic&) = default;
    };
    struct Targets {
        std::map<int64_t, double> rpm;  // by fan index
        bool overheat = false;          // the speeds are the overheat override
        friend bool operator==(const Targets&, const Targets&) = default;
    };

    std::variant<Automatic, Targets> value;

    static FanPlan automatic(FanReleaseReason reason) { return {Automatic{reason}}; }
    static FanPlan targets(std::map<int64_t, double> rpm, bool overheat) { return {Targets{std::move(rpm), overheat}}; }

    const Automatic* asAutomatic() const { return std::get_if<Automatic>(&value); }
    const Targets* asTargets() const { return std::get_if<Targets>(&value); }

    friend bool operator==(const FanPlan&, const FanPlan&) = default;
};

struct FanPlanner {
    static constexpr double overheatCelsius = 95.0;
    static constexpr double maxReadingAge = 15.0;  // seconds, either side of now

    // The hotter of the hottest CPU and the hottest GPU reading.
    static std::optional<double> controlCelsius(const std::optional<SensorSnapshot>& snapshot);

    static FanPlan plan(const FanMode& mode, const std::vector<FanReading>& fans, std::optional<double> controlCelsius,
                        std::optional<Date> readAt, Date now);
};

}  // namespace zentrol

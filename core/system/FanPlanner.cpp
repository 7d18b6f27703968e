#include "core/system/FanPlanner.h"

#include <algorithm>
#include <cmath>

#include "core/system/FanLimits.h"

namespace zentrol {

std::optional<double> FanPlanner::controlCelsius(const std::optional<SensorSnapshot>& snapshot)
{
    if (!snapshot) return std::nullopt;
    std::optional<double> hottest;
    for (SensorGroup g : {SensorGroup::cpu, SensorGroup::gpu})
        if (const auto t = snapshot->hottest(g)) hottest = hottest ? std::max(*hottest, t->celsius) : t->celsius;
    return hottest;
}

FanPlan FanPlanner::plan(const FanMode& mode, const std::vector<FanReading>& fans, std::optional<double> celsius,
                         std::optional<Date> readAt, Date now)
{
    using R = FanReleaseReason;
    if (mode.kind() == FanModeKind::automatic) return FanPlan::automatic(R::userChoice);
    if (const auto* max = std::get_if<FanMode::Max>(&mode.value); max && now >= max->until)
        return FanPlan::automatic(R::maxFinished);
    if (!celsius || !std::isfinite(*celsius)) return FanPlan::automatic(R::temperatureUnavailable);
    if (!readAt || !(std::fabs(now - *readAt) <= maxReadingAge)) return FanPlan::automatic(R::temperatureUnavailable);

    std::vector<std::pair<int64_t, FanLimits>> usable;
    for (const FanReading& fan : fans)
        if (const auto limits = FanLimits::from(fan)) usable.emplace_back(fan.index, *limits);
    if (usable.empty()) return FanPlan::automatic(R::noLimits);

    std::map<int64_t, double> targets;
    if (*celsius >= overheatCelsius) {
        for (const auto& [index, limits] : usable) targets[index] = limits.maxRPM;
        return FanPlan::targets(std::move(targets), true);
    }
    for (const auto& [index, limits] : usable) {
        if (const auto* manual = std::get_if<FanMode::Manual>(&mode.value)) {
            const auto requested = manual->rpm.find(index);
            targets[index] = requested == manual->rpm.end() ? limits.minRPM : limits.clamp(requested->second);
        } else if (std::holds_alternative<FanMode::Max>(mode.value)) {
            targets[index] = limits.maxRPM;
        } else if (const auto* curve = std::get_if<FanMode::Curve>(&mode.value)) {
            targets[index] = limits.rpm(curve->curve.fraction(*celsius));
        }
    }
    return FanPlan::targets(std::move(targets), false);
}

}  // namespace zentrol

#include "core/system/FanWritePlan.h"

#include <algorithm>
#include <cmath>

#include "core/system/SMCFanKeys.h"

namespace zentrol {

namespace {

bool isUsableSpeed(double rpm) { return std::isfinite(rpm) && rpm >= 0; }

}  // namespace

std::optional<std::vector<SMCWrite>> FanWritePlan::forceSteps(int64_t fan, const FanKeyAvailability& availability,
                                                              bool unlockSet, double rpm, const FanLimits& limits)
{
    if (!availability.hasTarget || !isUsableSpeed(rpm)) return std::nullopt;
    std::vector<SMCWrite> steps;
    if (availability.modeKey) {
        if (availability.hasUnlock) {
            if (!unlockSet) steps.push_back(SMCWrite::value(std::string(SMCFanKeys::unlockKey), 1));
            steps.push_back(SMCWrite::modeConfirmed(*availability.modeKey, 1));
        } else {
            steps.push_back(SMCWrite::value(*availability.modeKey, 1));
        }
    } else if (availability.hasForceBits) {
        steps.push_back(SMCWrite::forceBit(fan, true));
    } else {
        return std::nullopt;
    }
    steps.push_back(SMCWrite::value(SMCFanKeys::targetKey(fan), limits.clamp(rpm)));
    return steps;
}

std::optional<std::vector<SMCWrite>> FanWritePlan::retargetSteps(int64_t fan, double rpm, const FanLimits& limits)
{
    if (!isUsableSpeed(rpm)) return std::nullopt;
    return std::vector<SMCWrite>{SMCWrite::value(SMCFanKeys::targetKey(fan), limits.clamp(rpm))};
}

std::vector<SMCWrite> FanWritePlan::restoreSteps(std::vector<int64_t> fans,
                                                 const std::function<FanKeyAvailability(int64_t)>& availability,
                                                 bool unlockSet, const std::set<int64_t>& stillForced)
{
    std::sort(fans.begin(), fans.end());
    fans.erase(std::unique(fans.begin(), fans.end()), fans.end());
    std::vector<SMCWrite> steps;
    for (int64_t fan : fans) {
        const FanKeyAvailability keys = availability(fan);
        if (keys.modeKey)
            steps.push_back(SMCWrite::value(*keys.modeKey, 0));
        else if (keys.hasForceBits)
            steps.push_back(SMCWrite::forceBit(fan, false));
    }
    if (unlockSet && stillForced.empty()) steps.push_back(SMCWrite::value(std::string(SMCFanKeys::unlockKey), 0));
    return steps;
}

uint16_t FanWritePlan::settingBit(uint16_t mask, int64_t index, bool on)
{
    if (index < 0 || index > 15) return mask;
    const auto bit = static_cast<uint16_t>(1u << index);
    return on ? static_cast<uint16_t>(mask | bit) : static_cast<uint16_t>(mask & ~bit);
}

bool FanWritePlan::unlockSetAfter(const SMCWrite& step, bool succeeded, bool unlockSet)
{
    const auto* write = std::get_if<SMCWrite::Value>(&step.step);
    if (!write || write->key != SMCFanKeys::unlockKey || !succeeded) return unlockSet;
    return write->value != 0;
}

}  // namespace zentrol

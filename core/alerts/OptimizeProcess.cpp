#include "core/alerts/OptimizeProcess.h"

namespace zentrol {

std::optional<Date> OptimizeProcess::memberStartTime(int32_t member) const
{
    if (member == pid) return startTime;
    const auto found = memberStartTimes.find(member);
    if (found == memberStartTimes.end()) return std::nullopt;
    return found->second;
}

OptimizeSettings OptimizeSettings::fromStored(std::optional<int64_t> idleAppBytes, std::optional<double> runawayCPU,
                                              std::optional<double> runawaySeconds, std::optional<double> autoResumeSeconds)
{
    OptimizeSettings settings;
    if (idleAppBytes && *idleAppBytes >= 1) settings.idleAppMinimumBytes = static_cast<uint64_t>(*idleAppBytes);
    if (runawayCPU) settings.runawayCPUPercent = *runawayCPU;
    if (runawaySeconds) settings.runawayDuration = *runawaySeconds;
    if (autoResumeSeconds) settings.autoResumeAfter = *autoResumeSeconds > 0 ? autoResumeSeconds : std::nullopt;
    return settings;
}

}  // namespace zentrol

#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/alerts/CPUWindow.h"
#include "core/common/Date.h"

namespace zentrol {

// One process, or one app with its helper processes, as Optimize sees it.
struct OptimizeProcess {
    int32_t pid = 0;  // for an app: its main process
    std::string name;
    std::optional<std::string> path;
    uint32_t uid = 0;
    int32_t ppid = 0;  // 1 when adopted by the init process
    std::optional<Date> startTime;
    // Every process id the entry stands for; empty stands for `pid` alone.
    std::vector<int32_t> memberPIDs;
    std::optional<uint64_t> memoryBytes;
    std::optional<double> cpuPercent;  // latest, percent of one core
    std::vector<CPUPoint> cpuHistory;  // oldest first
    bool isGUIApp = false;
    std::optional<std::string> bundleID;
    std::optional<int64_t> windowCount;          // nothing when unreadable
    std::optional<int64_t> onScreenWindowCount;  // nothing when unreadable
    bool isFrontmost = false;
    bool holdsPowerAssertion = false;
    bool isSuspended = false;
    std::optional<Date> lastActivated;
    // Start times of members other than `pid`, where known, so that each
    // member can be checked again before it is signalled.
    std::map<int32_t, Date> memberStartTimes;

    int32_t id() const { return pid; }
    // `memberPIDs`, or `pid` alone when that is empty.
    std::vector<int32_t> members() const { return memberPIDs.empty() ? std::vector<int32_t>{pid} : memberPIDs; }
    std::optional<Date> memberStartTime(int32_t member) const;

    friend bool operator==(const OptimizeProcess&, const OptimizeProcess&) = default;
};

// Who asks, and when; every age is measured from `now`.
struct OptimizeContext {
    uint32_t currentUID = 0;
    int32_t ownPID = 0;
    std::optional<std::string> ownBundleID;
    Date now;

    friend bool operator==(const OptimizeContext&, const OptimizeContext&) = default;
};

struct OptimizeSettings {
    uint64_t idleAppMinimumBytes = 1'073'741'824;
    double idleCPUPercent = 2;
    double idleWindow = 120;
    double recentUseWindow = 1800;
    double runawayCPUPercent = 80;
    double runawayDuration = 120;
    std::optional<double> autoResumeAfter = 600;  // nothing: stays paused

    // The choices the settings offer.
    static constexpr std::array<uint64_t, 4> idleAppChoices{536'870'912, 1'073'741'824, 2'147'483'648, 4'294'967'296};
    static constexpr std::array<double, 4> runawayCPUChoices{50, 80, 100, 200};
    static constexpr std::array<double, 3> runawayDurationChoices{60, 120, 300};
    static constexpr std::array<std::optional<double>, 4> autoResumeChoices{300.0, 600.0, 1800.0, std::nullopt};

    // The settings from the stored values (each nothing when missing or of
    // another type): a byte minimum below 1 and a missing value take the
    // default; an auto-resume of 0 or less means staying paused.
    static OptimizeSettings fromStored(std::optional<int64_t> idleAppBytes, std::optional<double> runawayCPU,
                                       std::optional<double> runawaySeconds, std::optional<double> autoResumeSeconds);

    friend bool operator==(const OptimizeSettings&, const OptimizeSettings&) = default;
};

}  // namespace zentrol

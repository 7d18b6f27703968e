#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/alerts/OptimizePlan.h"
#include "core/alerts/OptimizeProcess.h"
#include "core/alerts/OptimizeSafety.h"
#include "core/process/LaunchItem.h"
#include "core/process/LaunchItemMatcher.h"
#include "core/process/RestartLoop.h"

namespace zentrol {

// Turns one snapshot of the machine into an Optimize plan: idle apps to quit,
// runaway background processes to pause, leftover helpers to close, the
// memory purge, and advice on programs that keep being relaunched.
struct OptimizePlanner {
    using Groups = std::map<std::string, std::vector<OptimizeProcess>>;

    // The idle test's outcome for one app: a proposal, or why it was skipped.
    struct IdleResult {
        std::optional<OptimizeProposal> proposal;
        std::string skipReason;
    };

    static OptimizePlan plan(const std::vector<OptimizeProcess>& apps, const std::vector<OptimizeProcess>& processes,
                             const std::set<std::string>& runningAppPaths, const std::vector<RestartLoop>& restartLoops,
                             const std::map<std::string, std::string>& loopPaths, const std::vector<LaunchItem>& launchItems,
                             const OptimizeSettings& settings, const OptimizeContext& context,
                             const OptimizeSafety::Profile& profile = OptimizeSafety::Profile::linuxProfile());

    static IdleResult idleResult(const OptimizeProcess& app, const OptimizeSettings& settings, const OptimizeContext& context);
    // "Resumes by itself after 10 min."
    static std::string autoResumeNote(double seconds);

    // Copies of one program inside an app bundle whose app has quit, adopted
    // by the init process and started by no launch item, two or more of them.
    static std::vector<OptimizeProposal> leftoverHelpers(const std::vector<OptimizeProcess>& processes,
                                                         const std::set<std::string>& runningAppPaths,
                                                         const std::vector<LaunchItem>& launchItems,
                                                         const OptimizeContext& context,
                                                         const OptimizeSafety::Profile& profile = OptimizeSafety::Profile::linuxProfile());
    static std::optional<OptimizeProposal> helperProposal(const std::string& path, const Groups& groups);
    // The path up to and including ".app" of its first ".app/".
    static std::optional<std::string> appBundlePath(std::string_view path);
    static std::optional<OptimizeSuggestion> relaunchSuggestion(
        const RestartLoop& loop, const std::map<std::string, std::string>& loopPaths, const std::vector<LaunchItem>& launchItems,
        const OptimizeSafety::Profile& profile = OptimizeSafety::Profile::linuxProfile());
};

}  // namespace zentrol

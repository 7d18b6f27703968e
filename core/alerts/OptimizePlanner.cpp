#include "core/alerts/OptimizePlanner.h"

#include <algorithm>

#include "core/common/Numeric.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {
namespace {

// Where a bundle keeps programs the system starts for it; never leftovers.
constexpr std::array<std::string_view, 5> launchedByTheSystem{
    "/Contents/Library/LoginItems/", "/Contents/XPCServices/", "/Contents/Library/LaunchServices/",
    "/Contents/Library/SystemExtensions/", "/Contents/Library/LaunchAgents/"};

constexpr double helperBusyPercent = 5.0;

std::string wholeText(double x) { return std::to_string(Numeric::saturatingInt64(Numeric::nearest(x))); }

std::string bytesText(std::optional<uint64_t> bytes) { return ZentrolFormat::bytes(bytes); }

// "Foo" for a path inside /Applications/Foo.app/.
std::string appName(std::string_view path)
{
    const auto bundle = OptimizePlanner::appBundlePath(path);
    if (!bundle) return "";
    std::string_view name = *bundle;
    name.remove_prefix(std::min(name.size(), name.rfind('/') + 1));
    return std::string(name.substr(0, name.rfind('.')));
}

}  // namespace

std::set<std::string> OptimizePlan::defaultSelection() const
{
    std::set<std::string> ids;
    for (const auto& proposal : proposals)
        if (proposal.selectedByDefault) ids.insert(proposal.id());
    return ids;
}

bool OptimizePlan::hasNothingToDo() const
{
    return suggestions.empty() && std::all_of(proposals.begin(), proposals.end(), [](const OptimizeProposal& p) {
               return p.kind == OptimizeActionKind::purgeMemory;
           });
}

std::string OptimizePlanner::autoResumeNote(double seconds)
{
    return "Resumes by itself after " + std::to_string(Numeric::saturatingInt64(seconds / 60)) + " min.";
}

std::optional<std::string> OptimizePlanner::appBundlePath(std::string_view path)
{
    const size_t found = path.find(".app/");
    if (found == std::string_view::npos) return std::nullopt;
    return std::string(path.substr(0, found + 4));
}

OptimizePlanner::IdleResult OptimizePlanner::idleResult(const OptimizeProcess& app, const OptimizeSettings& settings,
                                                        const OptimizeContext& context)
{
    const auto skip = [](std::string reason) { return IdleResult{std::nullopt, std::move(reason)}; };
    if (!app.onScreenWindowCount || !app.windowCount) return skip("its windows couldn't be checked");
    if (*app.onScreenWindowCount >= 1) return skip("has a window on screen");
    if (app.holdsPowerAssertion) return skip("is keeping the Mac awake (playing or working)");
    if (app.lastActivated && context.now - *app.lastActivated < settings.recentUseWindow)
        return skip("used in the last " + std::to_string(Numeric::saturatingInt64(settings.recentUseWindow / 60)) + " minutes");
    auto cpu = CPUWindow::average(app.cpuHistory, context.now, settings.idleWindow);
    if (!cpu) cpu = app.cpuPercent;
    if (!cpu) return skip("not measured long enough");
    if (*cpu >= settings.idleCPUPercent) return skip("is busy (" + wholeText(*cpu) + "% CPU)");

    OptimizeProposal proposal{OptimizeActionKind::quitIdleApp, app.name, app.pid, app.startTime, app.members()};
    for (int32_t member : proposal.pids) proposal.members.push_back({member, app.memberStartTime(member)});
    proposal.measuredBytes = app.memoryBytes;
    const int64_t windows = *app.windowCount;
    if (windows == 0) {
        proposal.detail = "No windows · idle · " + bytesText(app.memoryBytes);
        proposal.caution = "Quits normally. It may still ask to save.";
        proposal.selectedByDefault = true;
    } else {
        proposal.detail = "Only minimised or hidden windows · idle · " + bytesText(app.memoryBytes);
        proposal.caution = "Has " + std::to_string(windows) + " hidden window" + (windows == 1 ? "" : "s") +
                           ": it may ask to save changes.";
    }
    return {std::move(proposal), ""};
}

std::optional<OptimizeProposal> OptimizePlanner::helperProposal(const std::string& path, const Groups& groups)
{
    const auto group = groups.find(path);
    if (group == groups.end() || group->second.size() < 2) return std::nullopt;
    std::vector<OptimizeProcess> members = group->second;
    std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    const OptimizeProcess& first = members.front();

    std::optional<uint64_t> total;
    OptimizeProposal proposal{OptimizeActionKind::quitOrphanedHelpers, first.name, first.pid, first.startTime};
    for (const auto& member : members) {
        if (member.memoryBytes) total = total.value_or(0) + *member.memoryBytes;
        proposal.pids.push_back(member.pid);
        proposal.members.push_back({member.pid, member.startTime});
    }
    const std::string app = appName(path);
    proposal.detail = std::to_string(members.size()) + " copies left running after " + app + " quit · " + bytesText(total);
    proposal.caution = "Asked to exit (SIGTERM). " + app + " starts them again if it needs them.";
    proposal.measuredBytes = total;
    return proposal;
}

std::vector<OptimizeProposal> OptimizePlanner::leftoverHelpers(const std::vector<OptimizeProcess>& processes,
                                                               const std::set<std::string>& runningAppPaths,
                                                               const std::vector<LaunchItem>& launchItems,
                                                               const OptimizeContext& context,
                                                               const OptimizeSafety::Profile& profile)
{
    Groups groups;
    for (const OptimizeProcess& process : processes) {
        if (process.isGUIApp || process.ppid != 1 || !process.path) continue;
        if (OptimizeSafety::protection(process, context, profile)) continue;
        const auto bundle = appBundlePath(*process.path);
        if (!bundle || runningAppPaths.contains(*bundle)) continue;
        if (std::any_of(launchedByTheSystem.begin(), launchedByTheSystem.end(),
                        [&](std::string_view fragment) { return process.path->find(fragment) != std::string::npos; }))
            continue;
        if (LaunchItemMatcher::item(process.path, std::nullopt, launchItems)) continue;
        if (process.cpuPercent && !(*process.cpuPercent < helperBusyPercent)) continue;
        groups[*process.path].push_back(process);
    }
    std::vector<OptimizeProposal> proposals;
    for (const auto& [path, members] : groups)
        if (auto proposal = helperProposal(path, groups)) proposals.push_back(std::move(*proposal));
    return proposals;
}

std::optional<OptimizeSuggestion> OptimizePlanner::relaunchSuggestion(const RestartLoop& loop,
                                                                      const std::map<std::string, std::string>& loopPaths,
                                                                      const std::vector<LaunchItem>& launchItems,
                                                                      const OptimizeSafety::Profile& profile)
{
    std::optional<std::string> path;
    if (const auto found = loopPaths.find(loop.key); found != loopPaths.end()) path = found->second;
    const auto item = LaunchItemMatcher::item(path, std::nullopt, launchItems);
    if (!item && (!path || path->find("/Contents/Library/LoginItems/") == std::string::npos)) return std::nullopt;
    if (OptimizeSafety::isSystemPath(path, profile)) return std::nullopt;
    return OptimizeSuggestion{item ? item->label : loop.name,
                              "Relaunched " + std::to_string(loop.relaunches) +
                                  " times in 10 minutes. If you don't need it, "
                                  "turn it off in Login Items, or remove its launch agent.",
                              item ? std::optional(item->plistPath) : std::nullopt, std::nullopt};
}

OptimizePlan OptimizePlanner::plan(const std::vector<OptimizeProcess>& apps, const std::vector<OptimizeProcess>& processes,
                                   const std::set<std::string>& runningAppPaths, const std::vector<RestartLoop>& restartLoops,
                                   const std::map<std::string, std::string>& loopPaths,
                                   const std::vector<LaunchItem>& launchItems, const OptimizeSettings& settings,
                                   const OptimizeContext& context, const OptimizeSafety::Profile& profile)
{
    OptimizePlan plan;

    std::vector<const OptimizeProcess*> byMemory;
    for (const auto& app : apps) byMemory.push_back(&app);
    std::stable_sort(byMemory.begin(), byMemory.end(),
                     [](const auto* a, const auto* b) { return a->memoryBytes.value_or(0) > b->memoryBytes.value_or(0); });
    for (const OptimizeProcess* app : byMemory) {
        if (!app->isGUIApp) continue;
        const bool bigEnough = app->memoryBytes ? *app->memoryBytes >= settings.idleAppMinimumBytes
                                                : settings.idleAppMinimumBytes == 0;
        if (!bigEnough) continue;
        if (const auto protection = OptimizeSafety::protection(*app, context, profile)) {
            if (*protection != OptimizeProtection::system && *protection != OptimizeProtection::otherUser)
                plan.skipped.push_back({app->name, std::string(reason(*protection)), app->memoryBytes});
            continue;
        }
        auto idle = idleResult(*app, settings, context);
        if (idle.proposal)
            plan.proposals.push_back(std::move(*idle.proposal));
        else
            plan.skipped.push_back({app->name, std::move(idle.skipReason), app->memoryBytes});
    }

    std::vector<const OptimizeProcess*> byCPU;
    for (const auto& process : processes) byCPU.push_back(&process);
    std::stable_sort(byCPU.begin(), byCPU.end(),
                     [](const auto* a, const auto* b) { return a->cpuPercent.value_or(0) > b->cpuPercent.value_or(0); });
    const int64_t minutes = std::max<int64_t>(1, Numeric::saturatingInt64(Numeric::nearest(settings.runawayDuration / 60)));
    const std::string note =
        settings.autoResumeAfter ? autoResumeNote(*settings.autoResumeAfter) : "Stays paused until you resume it.";
    for (const OptimizeProcess* process : byCPU) {
        if (process->isGUIApp || OptimizeSafety::protection(*process, context, profile)) continue;
        const auto mean = CPUWindow::sustainedAverage(process->cpuHistory, context.now, settings.runawayCPUPercent,
                                                      settings.runawayDuration);
        if (!mean) continue;
        plan.proposals.push_back({OptimizeActionKind::pauseRunaway,
                                  process->name,
                                  process->pid,
                                  process->startTime,
                                  {process->pid},
                                  {{process->pid, process->startTime}},
                                  wholeText(*mean) + "% CPU for " + std::to_string(minutes) + "+ min",
                                  "Paused, not quit: it keeps its memory and won't respond. " + note,
                                  process->memoryBytes,
                                  true});
    }

    for (auto& helper : leftoverHelpers(processes, runningAppPaths, launchItems, context, profile))
        plan.proposals.push_back(std::move(helper));

    plan.proposals.push_back({OptimizeActionKind::purgeMemory, "Free inactive memory", 0, std::nullopt, {}, {},
                              "Runs macOS's `purge` to drop file caches.",
                              "Rarely needed: macOS frees inactive memory by itself as soon as apps need it, and things "
                              "may feel slower while caches refill. Asks for your administrator password.",
                              std::nullopt, false});

    for (const auto& loop : restartLoops)
        if (auto suggestion = relaunchSuggestion(loop, loopPaths, launchItems, profile))
            plan.suggestions.push_back(std::move(*suggestion));

    if (plan.skipped.size() > 5) plan.skipped.resize(5);
    return plan;
}

}  // namespace zentrol

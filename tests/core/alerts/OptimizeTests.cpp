#include <gtest/gtest.h>

#include "core/common/PathText.h"
#include "core/alerts/MemoryExplainer.h"
#include "core/alerts/OptimizeOutcome.h"
#include "core/alerts/OptimizePlanner.h"
#include "core/alerts/UsageRanking.h"

namespace zentrol {
namespace {

const Date now = Date::fromTimeIntervalSince1970(1'700'000'000);
constexpr uint32_t me = 501;
constexpr int32_t own = 900;
const OptimizeContext context{me, own, "com.halvora.zentrol", now};
const auto& mac = OptimizeSafety::Profile::macOSProfile();
const auto& linux = OptimizeSafety::Profile::linuxProfile();
constexpr uint64_t GiB = 1ULL << 30;

OptimizeProcess optimizeApp(int32_t pid, std::string name, std::optional<uint64_t> memory = 2 * GiB)
{
    OptimizeProcess p;
    p.pid = pid;
    p.name = std::move(name);
    p.path = "/Applications/" + p.name + ".app/Contents/MacOS/" + p.name;
    p.uid = me;
    p.ppid = 1;
    p.startTime = now + -5000;
    p.memoryBytes = memory;
    p.cpuPercent = 0.5;
    p.isGUIApp = true;
    p.windowCount = 0;
    p.onScreenWindowCount = 0;
    return p;
}

std::vector<CPUPoint> steady(double percent, double span, double step = 10)
{
    std::vector<CPUPoint> points;
    for (double age = span; age >= 0; age -= step) points.push_back({now + -age, percent});
    return points;
}

OptimizeProcess background(int32_t pid, std::string name, double cpu, std::string path = "/Users/me/bin/worker")
{
    OptimizeProcess p = optimizeApp(pid, std::move(name), GiB / 4);
    p.isGUIApp = false;
    p.path = std::move(path);
    p.cpuPercent = cpu;
    p.cpuHistory = steady(cpu, 120);
    return p;
}

OptimizePlan plan(const std::vector<OptimizeProcess>& apps, const std::vector<OptimizeProcess>& processes = {},
                  OptimizeSettings settings = {})
{
    return OptimizePlanner::plan(apps, processes, {}, {}, {}, {}, settings, context, mac);
}

TEST(OptimizeProtectionTest, RulesInOrder)
{
    const auto protection = [](auto change) {
        OptimizeProcess p = optimizeApp(4242, "Preview");
        change(p);
        return OptimizeSafety::protection(p, context, mac);
    };
    using P = OptimizeProtection;
    EXPECT_EQ(protection([](auto& p) { p.pid = 1; }), P::system);
    EXPECT_EQ(protection([](auto& p) { p.uid = 0, p.isFrontmost = true; }), P::system);
    EXPECT_EQ(protection([](auto& p) { p.pid = own, p.uid = 502; }), P::otherUser);
    EXPECT_EQ(protection([](auto& p) { p.memberPIDs = {4242, own}; }), P::zentrol);
    EXPECT_EQ(protection([](auto& p) { p.bundleID = "com.halvora.zentrol"; }), P::zentrol);
    EXPECT_EQ(protection([](auto& p) { p.name = "Finder", p.isFrontmost = true; }), P::frontmost);
    EXPECT_EQ(protection([](auto& p) { p.name = "launchd"; }), P::sessionApp);
    EXPECT_EQ(protection([](auto& p) { p.name = "finder"; }), std::nullopt) << "names match exactly";
    EXPECT_EQ(protection([](auto& p) { p.bundleID = "com.apple.dock"; }), P::sessionApp);
    EXPECT_EQ(protection([](auto& p) { p.path = "/usr/libexec/x", p.isSuspended = true; }), P::system);
    EXPECT_EQ(protection([](auto& p) { p.isSuspended = true; }), P::suspended);
    EXPECT_EQ(reason(P::frontmost), "the app you're using");

    const std::pair<std::optional<std::string>, bool> paths[] = {
        {"/usr/local/bin/node", true},          {"/System/Applications/Mail.app/x", false},
        {"/System/Cryptexes/App/usr/x", false}, {"/System/Library/x", true},
        {"/library/apple/x", false},            {std::nullopt, false},
    };
    for (const auto& [path, system] : paths) EXPECT_EQ(OptimizeSafety::isSystemPath(path, mac), system) << path.value_or("-");
}

TEST(OptimizeProtectionTest, LinuxProfile)
{
    const auto protection = [](std::string name, std::string path, uint32_t uid = me) {
        OptimizeProcess p = background(700, std::move(name), 95, std::move(path));
        p.uid = uid;
        return OptimizeSafety::protection(p, context, linux);
    };
    EXPECT_EQ(protection("python3", "/usr/bin/python3.11"), std::nullopt);
    EXPECT_EQ(protection("node", "/usr/local/bin/node"), std::nullopt);
    EXPECT_EQ(protection("gnome-shell", "/usr/bin/gnome-shell"), OptimizeProtection::sessionApp);
    EXPECT_EQ(protection("Xwayland", "/usr/bin/Xwayland"), OptimizeProtection::sessionApp);
    EXPECT_EQ(protection("gsd-color", "/usr/libexec/gsd-color"), OptimizeProtection::system);
    EXPECT_EQ(protection("kworker/1:0", "", 0), OptimizeProtection::system) << "kernel threads belong to root";
    EXPECT_EQ(protection("sshd", "/usr/sbin/sshd", 0), OptimizeProtection::system);
    EXPECT_EQ(protection("bob", "/home/bob/x", 1001), OptimizeProtection::otherUser);
}

TEST(CPUWindowTest, Windows)
{
    const std::vector<CPUPoint> history{{now + -130, 50}, {now + -120, 10}, {now + -60, 20}, {now + 1, 99}};
    EXPECT_EQ(CPUWindow::points(history, now, 120).size(), 2u) << "exactly window old is inside; the future is not";
    EXPECT_EQ(CPUWindow::average(history, now, 120), 15);
    EXPECT_EQ(CPUWindow::average(history, now, 10), std::nullopt);

    EXPECT_EQ(CPUWindow::sustainedAverage({{now + -100, 500}, {now, 500}}, now, 80, 120), std::nullopt);
    EXPECT_EQ(CPUWindow::sustainedAverage(steady(100, 107, 10.7), now, 80, 120), std::nullopt) << "107 s < 108 s";
    EXPECT_EQ(CPUWindow::sustainedAverage(steady(100, 108, 12), now, 80, 120), 100);

    auto tenPoints = steady(90, 108, 12);
    ASSERT_EQ(tenPoints.size(), 10u);
    tenPoints[3].percent = 79;
    EXPECT_TRUE(CPUWindow::sustainedAverage(tenPoints, now, 80, 120)) << "9 of 10 high";
    tenPoints[4].percent = 79;
    EXPECT_FALSE(CPUWindow::sustainedAverage(tenPoints, now, 80, 120)) << "8 of 10";
    auto meanTooLow = steady(80, 108, 12);
    meanTooLow[0].percent = 0;
    EXPECT_FALSE(CPUWindow::sustainedAverage(meanTooLow, now, 80, 120));
}

TEST(OptimizePlannerTest, EmptyInputsGiveOnlyThePurge)
{
    const auto result = plan({});
    ASSERT_EQ(result.proposals.size(), 1u);
    EXPECT_EQ(result.proposals[0].id(), "purgeMemory-0-Free inactive memory");
    EXPECT_EQ(result.proposals[0].detail, "Runs macOS's `purge` to drop file caches.");
    EXPECT_FALSE(result.proposals[0].selectedByDefault);
    EXPECT_TRUE(result.suggestions.empty());
    EXPECT_TRUE(result.skipped.empty());
    EXPECT_TRUE(result.hasNothingToDo());
    EXPECT_TRUE(result.defaultSelection().empty());
}

TEST(OptimizePlannerTest, IdleApps)
{
    OptimizeProcess preview = optimizeApp(4242, "Preview", GiB);
    preview.memberPIDs = {4242, 4243};
    preview.memberStartTimes = {{4243, now + -10}};
    OptimizeProcess small = optimizeApp(10, "Small", GiB - 1);
    OptimizeProcess hidden = optimizeApp(11, "Hidden", 3 * GiB);
    hidden.windowCount = 3;
    const auto result = plan({small, preview, hidden});
    ASSERT_EQ(result.proposals.size(), 3u);
    const auto& first = result.proposals[0];
    EXPECT_EQ(first.id(), "quitIdleApp-11-Hidden") << "largest first";
    EXPECT_EQ(first.detail, "Only minimised or hidden windows · idle · 3.00 GB");
    EXPECT_EQ(first.caution, "Has 3 hidden windows: it may ask to save changes.");
    EXPECT_FALSE(first.selectedByDefault);
    const auto& second = result.proposals[1];
    EXPECT_EQ(second.detail, "No windows · idle · 1.00 GB");
    EXPECT_EQ(second.caution, "Quits normally. It may still ask to save.");
    EXPECT_EQ(second.pids, (std::vector<int32_t>{4242, 4243}));
    EXPECT_EQ(second.members, (std::vector<OptimizeMember>{{4242, now + -5000}, {4243, now + -10}}));
    EXPECT_EQ(result.defaultSelection(), (std::set<std::string>{"quitIdleApp-4242-Preview"}));
    EXPECT_TRUE(result.skipped.empty()) << "too small is not listed as skipped";
    EXPECT_FALSE(result.hasNothingToDo());

    hidden.windowCount = 1;
    EXPECT_EQ(OptimizePlanner::idleResult(hidden, {}, context).proposal->caution,
              "Has 1 hidden window: it may ask to save changes.");
}

TEST(OptimizePlannerTest, IdleTestReasons)
{
    const auto reasonFor = [](auto change) {
        OptimizeProcess p = optimizeApp(50, "App");
        change(p);
        return OptimizePlanner::idleResult(p, {}, context).skipReason;
    };
    EXPECT_EQ(reasonFor([](auto& p) { p.windowCount.reset(), p.holdsPowerAssertion = true; }),
              "its windows couldn't be checked");
    EXPECT_EQ(reasonFor([](auto& p) { p.onScreenWindowCount = 1; }), "has a window on screen");
    EXPECT_EQ(reasonFor([](auto& p) { p.holdsPowerAssertion = true; }), "is keeping the Mac awake (playing or working)");
    EXPECT_EQ(reasonFor([](auto& p) { p.lastActivated = now + -29 * 60; }), "used in the last 30 minutes");
    EXPECT_EQ(reasonFor([](auto& p) { p.lastActivated = now + -30 * 60; }), "");
    EXPECT_EQ(reasonFor([](auto& p) { p.cpuPercent.reset(); }), "not measured long enough");
    EXPECT_EQ(reasonFor([](auto& p) { p.cpuPercent = 1.5; }), "");
    EXPECT_EQ(reasonFor([](auto& p) { p.cpuPercent = 2; }), "is busy (2% CPU)");
    EXPECT_EQ(reasonFor([](auto& p) { p.cpuPercent = 0, p.cpuHistory = steady(30, 100); }), "is busy (30% CPU)")
        << "the window's average comes before the latest reading";
}

TEST(OptimizePlannerTest, SkippedApps)
{
    OptimizeProcess front = optimizeApp(20, "Front", 9 * GiB);
    front.isFrontmost = true;
    OptimizeProcess self = optimizeApp(own, "Zentrol", 8 * GiB);
    OptimizeProcess paused = optimizeApp(22, "Paused", 7 * GiB);
    paused.isSuspended = true;
    OptimizeProcess root = optimizeApp(23, "Root", 6 * GiB);
    root.uid = 0;
    OptimizeProcess other = optimizeApp(24, "Other", 6 * GiB);
    other.uid = 502;
    OptimizeProcess busy1 = optimizeApp(25, "Busy1", 5 * GiB), busy2 = optimizeApp(26, "Busy2", 4 * GiB), busy3 = optimizeApp(27, "Busy3", 3 * GiB);
    busy1.cpuPercent = busy2.cpuPercent = busy3.cpuPercent = 50;
    const auto result = plan({busy3, root, other, front, self, paused, busy1, busy2});
    std::vector<std::string> skipped;
    for (const auto& s : result.skipped) skipped.push_back(s.name + ": " + s.reason);
    EXPECT_EQ(skipped, (std::vector<std::string>{"Front: the app you're using", "Zentrol: Zentrol itself",
                                                 "Paused: already paused", "Busy1: is busy (50% CPU)",
                                                 "Busy2: is busy (50% CPU)"}))
        << "root and other users leave no trace; only the five largest";
    EXPECT_EQ(result.skipped[0].memoryBytes, 9 * GiB);
}

TEST(OptimizePlannerTest, RunawayProcesses)
{
    OptimizeProcess gui = background(30, "GUI", 300);
    gui.isGUIApp = true;
    const std::vector<OptimizeProcess> processes{background(31, "first", 95), background(32, "second", 95),
                                                 background(33, "system", 400, "/usr/libexec/busy"), gui,
                                                 background(34, "calm", 10)};
    OptimizeSettings settings;
    const auto result = plan({}, processes, settings);
    ASSERT_EQ(result.proposals.size(), 3u);
    const auto& runaway = result.proposals[0];
    EXPECT_EQ(runaway.id(), "pauseRunaway-31-first") << "equal CPU keeps input order";
    EXPECT_EQ(result.proposals[1].name, "second");
    EXPECT_EQ(runaway.detail, "95% CPU for 2+ min");
    EXPECT_EQ(runaway.caution, "Paused, not quit: it keeps its memory and won't respond. Resumes by itself after 10 min.");
    EXPECT_TRUE(runaway.selectedByDefault);
    EXPECT_EQ(runaway.members, (std::vector<OptimizeMember>{{31, now + -5000}}));
    EXPECT_EQ(runaway.measuredBytes, GiB / 4);

    const auto detailWith = [&](double duration, std::optional<double> resume) {
        OptimizeSettings s;
        s.runawayDuration = duration;
        s.autoResumeAfter = resume;
        auto p = background(40, "x", 95);
        p.cpuHistory = steady(95, duration, duration / 10);
        const auto r = plan({}, {p}, s);
        return r.proposals.at(0).detail + " | " + *r.proposals.at(0).caution;
    };
    EXPECT_EQ(detailWith(90, 90), "95% CPU for 2+ min | Paused, not quit: it keeps its memory and won't respond. "
                                  "Resumes by itself after 1 min.");
    EXPECT_EQ(detailWith(20, std::nullopt), "95% CPU for 1+ min | Paused, not quit: it keeps its memory and won't "
                                            "respond. Stays paused until you resume it.");
}

const std::string helperPath = "/Applications/Foo.app/Contents/Frameworks/Foo Helper.app/Contents/MacOS/Foo Helper";

OptimizeProcess helper(int32_t pid, std::string path = helperPath, std::optional<uint64_t> memory = 100'000'000)
{
    OptimizeProcess p = background(pid, "Foo Helper", 0.1, std::move(path));
    p.cpuHistory.clear();
    p.memoryBytes = memory;
    p.startTime = now + -static_cast<double>(pid);
    return p;
}

TEST(OptimizePlannerTest, LeftoverHelpers)
{
    const auto helpers = [&](std::vector<OptimizeProcess> processes, std::set<std::string> running = {},
                             std::vector<LaunchItem> items = {}) {
        return OptimizePlanner::leftoverHelpers(processes, running, items, context, mac);
    };
    const auto three = helpers({helper(303), helper(301), helper(302)});
    ASSERT_EQ(three.size(), 1u);
    EXPECT_EQ(three[0].pid, 301);
    EXPECT_EQ(three[0].startTime, now + -301.0);
    EXPECT_EQ(three[0].pids, (std::vector<int32_t>{301, 302, 303}));
    EXPECT_EQ(three[0].members, (std::vector<OptimizeMember>{{301, now + -301.0}, {302, now + -302.0}, {303, now + -303.0}}))
        << "each member carries its own start time";
    EXPECT_EQ(three[0].detail, "3 copies left running after Foo quit · 286.1 MB");
    EXPECT_EQ(three[0].caution, "Asked to exit (SIGTERM). Foo starts them again if it needs them.");
    EXPECT_FALSE(three[0].selectedByDefault);

    EXPECT_TRUE(helpers({helper(11), helper(12), helper(13)}, {"/Applications/Foo.app"}).empty());
    EXPECT_TRUE(helpers({helper(301)}).empty());
    auto adopted = helper(301), notAdopted = helper(302);
    adopted.ppid = notAdopted.ppid = 77;
    EXPECT_TRUE(helpers({adopted, notAdopted}).empty());
    const std::string xpc = "/Applications/Foo.app/Contents/XPCServices/X.xpc/Contents/MacOS/X";
    EXPECT_TRUE(helpers({helper(11, xpc), helper(12, xpc)}).empty());
    EXPECT_TRUE(helpers({helper(11), helper(12)}, {}, {{"com.foo.helper", "/Library/LaunchAgents/foo.plist",
                                                       LaunchItemDomain::globalAgents, helperPath}})
                    .empty());
    auto busy = helper(13);
    busy.cpuPercent = 5.0;
    auto almost = helper(14);
    almost.cpuPercent = 4.9;
    EXPECT_EQ(helpers({helper(11), busy}).size(), 0u);
    EXPECT_EQ(helpers({helper(11), almost}).size(), 1u);

    const std::string other = "/Applications/Foo.app/Contents/Frameworks/A.app/Contents/MacOS/A";
    const auto two = helpers({helper(19), helper(11, other), helper(18), helper(12, other, std::nullopt)});
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].pid, 11) << "ordered by path";
    EXPECT_EQ(two[0].detail, "2 copies left running after Foo quit · 95.4 MB");
    const auto unmeasured = helpers({helper(11, other, std::nullopt), helper(12, other, std::nullopt)});
    EXPECT_EQ(unmeasured.at(0).measuredBytes, std::nullopt);
    EXPECT_TRUE(unmeasured.at(0).detail.ends_with("quit · —"));

    EXPECT_EQ(OptimizePlanner::appBundlePath("/Applications/Foo.app/Contents/MacOS/Foo"), "/Applications/Foo.app");
    EXPECT_EQ(OptimizePlanner::appBundlePath("/Applications/Foo.APP/x"), std::nullopt);
}

TEST(OptimizePlannerTest, RelaunchSuggestions)
{
    const RestartLoop loop{std::string("501\0/x", 6), "Syncer", 7, 2.0, true};
    const std::string loginItem = "/Applications/Sync.app/Contents/Library/LoginItems/Syncer.app/Contents/MacOS/Syncer";
    const LaunchItem agent{"com.sync.agent", "/Users/me/Library/LaunchAgents/com.sync.agent.plist",
                           LaunchItemDomain::userAgents, "/Users/me/bin/syncer"};
    const auto suggest = [&](std::optional<std::string> path, std::vector<LaunchItem> items = {}) {
        std::map<std::string, std::string> paths;
        if (path) paths[loop.key] = *path;
        return OptimizePlanner::relaunchSuggestion(loop, paths, items, mac);
    };
    EXPECT_EQ(suggest(std::nullopt), std::nullopt);
    EXPECT_EQ(suggest("/Users/me/bin/other"), std::nullopt);
    const auto login = suggest(loginItem);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->name, "Syncer");
    EXPECT_EQ(login->plistPath, std::nullopt);
    EXPECT_EQ(login->detail, "Relaunched 7 times in 10 minutes. If you don't need it, turn it off in Login Items, or "
                             "remove its launch agent.");
    const auto byAgent = suggest("/Users/me/bin/./syncer", {agent});
    ASSERT_TRUE(byAgent);
    EXPECT_EQ(byAgent->name, "com.sync.agent");
    EXPECT_EQ(byAgent->id(), agent.plistPath);
    LaunchItem systemAgent = agent;
    systemAgent.program = "/usr/libexec/syncer";
    EXPECT_EQ(suggest("/usr/libexec/syncer", {systemAgent}), std::nullopt);

    const auto result = OptimizePlanner::plan({}, {}, {}, {loop}, {{loop.key, loginItem}}, {}, {}, context, mac);
    EXPECT_EQ(result.suggestions.size(), 1u);
    EXPECT_FALSE(result.hasNothingToDo());
}

TEST(OptimizeSettingsTest, FromStoredValues)
{
    EXPECT_EQ(OptimizeSettings::fromStored(std::nullopt, std::nullopt, std::nullopt, std::nullopt), OptimizeSettings{});
    const auto s = OptimizeSettings::fromStored(0, 200, 300, 0);
    EXPECT_EQ(s.idleAppMinimumBytes, 1'073'741'824u);
    EXPECT_EQ(s.runawayCPUPercent, 200);
    EXPECT_EQ(s.runawayDuration, 300);
    EXPECT_EQ(s.autoResumeAfter, std::nullopt);
    EXPECT_EQ(OptimizeSettings::fromStored(536'870'912, std::nullopt, std::nullopt, 1800).autoResumeAfter, 1800);
    EXPECT_EQ(OptimizeSettings::idleAppChoices[0], 536'870'912u);
    EXPECT_EQ(title(OptimizeActionKind::quitOrphanedHelpers), "Close leftover helpers");
    EXPECT_EQ(fromRawValue<OptimizeActionKind>("pauseRunaway"), OptimizeActionKind::pauseRunaway);
    EXPECT_EQ(fromRawValue<OptimizeActionKind>("quit"), std::nullopt);
}

TEST(OptimizeOutcomeTest, Lines)
{
    using Status = OptimizeOutcome::Status;
    const auto outcome = [](OptimizeActionKind kind, Status status) { return OptimizeOutcome{"id", kind, "Preview", status}; };
    EXPECT_EQ(outcome(OptimizeActionKind::quitIdleApp, Status::done()).text(), "Quit Preview");
    EXPECT_EQ(outcome(OptimizeActionKind::quitOrphanedHelpers, Status::done()).text(), "Quit Preview");
    EXPECT_EQ(outcome(OptimizeActionKind::pauseRunaway, Status::done()).text(), "Paused Preview");
    EXPECT_EQ(outcome(OptimizeActionKind::purgeMemory, Status::done()).text(), "Freed inactive memory");
    EXPECT_EQ(outcome(OptimizeActionKind::quitIdleApp, Status::stillRunning()).text(),
              "Preview is still open (it may be asking to save)");
    EXPECT_EQ(outcome(OptimizeActionKind::purgeMemory, Status::cancelled()).text(), "Preview: cancelled");
    EXPECT_EQ(outcome(OptimizeActionKind::pauseRunaway, Status::failed("Suspending Dock would freeze macOS.")).text(),
              "Preview: Suspending Dock would freeze macOS.");
    EXPECT_NE(Status::failed("a"), Status::failed("b"));

    const std::vector<OptimizeOutcome> none;
    EXPECT_EQ(OptimizeSummary::actionsLine(none), "Nothing was changed.");
    EXPECT_EQ(OptimizeSummary::actionsLine({outcome(OptimizeActionKind::quitIdleApp, Status::done())}), "1 action done.");
    EXPECT_EQ(OptimizeSummary::actionsLine({outcome(OptimizeActionKind::quitIdleApp, Status::cancelled())}),
              "0 of 1 actions done.");
    EXPECT_EQ(OptimizeSummary::actionsLine({outcome(OptimizeActionKind::quitIdleApp, Status::done()),
                                            outcome(OptimizeActionKind::quitIdleApp, Status::done()),
                                            outcome(OptimizeActionKind::quitIdleApp, Status::failed("x"))}),
              "2 of 3 actions done.");
    EXPECT_EQ(OptimizeSummary::actionsLine({outcome(OptimizeActionKind::quitIdleApp, Status::done()),
                                            outcome(OptimizeActionKind::quitIdleApp, Status::done())}),
              "2 actions done.");
}

TEST(OptimizeOutcomeTest, MemoryLines)
{
    const MemoryMeasurement before{12 * GiB, 2 * GiB, std::nullopt, MemoryPressure::normal};
    MemoryMeasurement after = before;
    after.usedBytes = 11 * GiB;
    EXPECT_EQ(OptimizeSummary::memoryLine(before, after), "Memory used 12.00 GB → 11.00 GB (1.00 GB less)");
    EXPECT_EQ(OptimizeSummary::memoryLine(before, before),
              "Memory used 12.00 GB → 12.00 GB: no measurable drop yet. macOS often keeps freed memory as cache.");
    EXPECT_EQ(OptimizeSummary::memoryLine(std::nullopt, after), "Memory wasn't measured.");
    EXPECT_EQ(OptimizeSummary::compressedLine(std::nullopt, after), std::nullopt);
    EXPECT_EQ(OptimizeSummary::compressedLine(before, after), std::nullopt);
    after.compressedBytes = 3 * GiB;
    EXPECT_EQ(OptimizeSummary::compressedLine(before, after), "Compressed 2.00 GB → 3.00 GB");
}

TEST(ExplainerTest, Verdicts)
{
    EXPECT_EQ(MemoryExplainer::items().size(), 7u);
    EXPECT_EQ(MemoryExplainer::items()[6].meaning,
              "macOS's own verdict on whether memory is tight. This is the number to watch, not \"Used\".");
    EXPECT_EQ(CPUExplainer::items().size(), 4u);

    const std::string fine = "Nothing to worry about: high \"Used\" is normal on a Mac. Unused RAM is wasted RAM.";
    const std::string swapped = "Pressure is fine, but a lot was swapped earlier. It'll shrink as you use those apps again.";
    EXPECT_EQ(MemoryExplainer::verdict(MemoryPressure::normal, 3 * GiB, 8 * GiB), swapped);
    EXPECT_EQ(MemoryExplainer::verdict(MemoryPressure::normal, 2 * GiB, 8 * GiB), fine);
    EXPECT_EQ(MemoryExplainer::verdict(MemoryPressure::normal, 5 * GiB, std::nullopt), swapped);
    EXPECT_EQ(MemoryExplainer::verdict(MemoryPressure::normal, 4 * GiB, std::nullopt), fine);
    EXPECT_EQ(MemoryExplainer::verdict(MemoryPressure::normal, std::nullopt, 1), fine);
    EXPECT_EQ(MemoryExplainer::verdict(MemoryPressure::warning, 5 * GiB, std::nullopt),
              "Memory is getting tight and swap is large. Closing a big idle app will help.");
    EXPECT_EQ(MemoryExplainer::verdict(MemoryPressure::critical, std::nullopt, std::nullopt),
              MemoryExplainer::verdict(MemoryPressure::critical, 9 * GiB, std::nullopt));

    EXPECT_EQ(CPUExplainer::verdict(std::nullopt, ThermalLevel::serious),
              "Your Mac is hot and slowing itself down. Pause or quit what's busiest.");
    EXPECT_EQ(CPUExplainer::verdict(std::nullopt, ThermalLevel::fair), "Measuring…");
    EXPECT_EQ(CPUExplainer::verdict(0.85, ThermalLevel::nominal),
              "Busy, but that's what a CPU is for. Worry only if it stays like this while you're idle.");
    EXPECT_EQ(CPUExplainer::verdict(0.86, ThermalLevel::nominal),
              "The CPU is nearly maxed out. If it lasts, find the app below and pause or quit it.");
    EXPECT_EQ(CPUExplainer::verdict(0.5, ThermalLevel::nominal), "Plenty of headroom.");
}

TEST(UsageRankingTest, Top)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<std::string, std::optional<double>>> apps{
        {"a", 3}, {"none", std::nullopt}, {"b", 5}, {"zero", 0}, {"c", 1}, {"neg", -1}, {"nan", nan},
        {"inf", inf}, {"d", 5}, {"e", 2}};
    const auto top = UsageRanking::top(apps, 3, [](const auto& app) { return app.second; });
    std::vector<std::string> names;
    for (const auto& [name, value] : top) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"b", "d", "a"}));
    EXPECT_EQ(UsageRanking::top(apps, 100, [](const auto& app) { return app.second; }).size(), 5u);
}

}  // namespace
}  // namespace zentrol

namespace zentrol {
namespace {

TEST(LaunchItemMatchTest, PreferenceAndForms)
{
    const LaunchItem global{"g", "/Library/LaunchAgents/g.plist", LaunchItemDomain::globalAgents,
                            "/Applications/Foo.app/Contents/MacOS/../MacOS/Foo"};
    const LaunchItem user{"u", "/Users/me/Library/LaunchAgents/u.plist", LaunchItemDomain::userAgents,
                          "/Applications/Foo.app/Contents/MacOS/Foo"};
    const LaunchItem bare{"n", "/Library/LaunchAgents/n.plist", LaunchItemDomain::userAgents, "node"};
    const LaunchItem labelled{"org.demo.app", "/Library/LaunchAgents/d.plist", LaunchItemDomain::globalDaemons};
    const std::vector<LaunchItem> items{global, user, bare, labelled};
    EXPECT_EQ(LaunchItemMatcher::item("/Applications/Foo.app/Contents/MacOS/Foo", std::nullopt, items)->label, "u");
    EXPECT_EQ(LaunchItemMatcher::item("/Applications/Foo.app/Contents/MacOS/Foo", std::nullopt, {global})->label, "g");
    EXPECT_EQ(LaunchItemMatcher::item("/usr/local/bin/node", std::nullopt, items)->label, "n");
    EXPECT_EQ(LaunchItemMatcher::item(std::nullopt, "org.demo.app", items)->label, "org.demo.app");
    EXPECT_EQ(LaunchItemMatcher::item(std::nullopt, "", items), std::nullopt);
    EXPECT_EQ(LaunchItemMatcher::item(std::nullopt, std::nullopt, items), std::nullopt);
    EXPECT_EQ(PathText::standardized("/a//b/./c/../d/"), "/a/b/d");
    EXPECT_EQ(PathText::standardized("/../x"), "/x");
}

}  // namespace
}  // namespace zentrol

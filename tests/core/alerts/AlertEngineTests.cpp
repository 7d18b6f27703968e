#include <gtest/gtest.h>

#include "core/alerts/AlertRuleEngine.h"
#include "core/alerts/AppLimitEngine.h"
#include "core/alerts/CPUAlertEvaluator.h"
#include "core/alerts/DevIdleAlertEngine.h"
#include "core/alerts/SystemAlertEngine.h"

namespace zentrol {
namespace {

const Date t0 = Date::fromTimeIntervalSince1970(1'700'000'000);
Date alertEngineAt(double seconds) { return t0 + seconds; }

AlertRuleSet withRules(std::vector<AlertRuleConfig> rules)
{
    AlertRuleSet set{AlertRuleSet::defaultRules()};
    for (const auto& rule : rules) set.setRule(rule);
    return set;
}

// ---- per-process engine

AlertInput alertEngineProcess(int32_t pid, std::optional<double> cpu, std::optional<uint64_t> memory = std::nullopt,
                   std::optional<double> disk = std::nullopt)
{
    return {pid, "proc" + std::to_string(pid), "App", t0 + -1000, cpu, memory, disk};
}

TEST(AlertRuleEngineTest, CPUStreakFiresOnceAfterItsDuration)
{
    const auto rules = withRules({{AlertKind::cpu, true, 80, 120}});
    AlertRuleEngine engine;
    std::vector<double> fired;
    for (double s = 0; s <= 300; s += 5) {
        for (const auto& f : engine.evaluate({alertEngineProcess(7, 500)}, rules, alertEngineAt(s))) {
            fired.push_back(s);
            EXPECT_EQ(f.kind, AlertKind::cpu);
            EXPECT_EQ(f.app, "App");
            EXPECT_EQ(f.name, "proc7");
            EXPECT_EQ(f.sustainedSeconds, 120);
        }
    }
    EXPECT_EQ(fired, std::vector<double>{120}) << "the first call starts the streak at now";
}

TEST(AlertRuleEngineTest, StreakStartsNoEarlierThanTheProcess)
{
    const auto rules = withRules({{AlertKind::cpu, true, 80, 5}});
    AlertRuleEngine engine;
    engine.evaluate({}, rules, alertEngineAt(0));
    AlertInput young = alertEngineProcess(9, 200);
    young.startTime = alertEngineAt(3);
    EXPECT_TRUE(engine.evaluate({young}, rules, alertEngineAt(5)).empty());
    EXPECT_EQ(engine.tracks.at(9).alerts.streaks.at(AlertKind::cpu), alertEngineAt(3));
    EXPECT_EQ(engine.evaluate({young}, rules, alertEngineAt(8)).size(), 1u);
}

TEST(AlertRuleEngineTest, CooldownOutlivesTheStreak)
{
    const auto rules = withRules({{AlertKind::cpu, true, 80, 10}});
    AlertRuleEngine engine;
    std::vector<double> fired;
    // High until 100 s, one quiet tick at 105 s, high again afterwards.
    for (double s = 0; s <= 400; s += 5) {
        const double cpu = s == 105 ? 10 : 200;
        if (!engine.evaluate({alertEngineProcess(1, cpu)}, rules, alertEngineAt(s)).empty()) fired.push_back(s);
    }
    EXPECT_EQ(fired, (std::vector<double>{10, 310})) << "second firing waits for the 300 s cooldown";
}

TEST(AlertRuleEngineTest, IgnoredOrSnoozedStillUsesUpTheStreak)
{
    auto rules = withRules({{AlertKind::cpu, true, 80, 5}, {AlertKind::diskWrite, true, 1048576, 5}});
    rules.ignore("APP");
    AlertRuleEngine engine;
    engine.evaluate({alertEngineProcess(1, 200)}, rules, alertEngineAt(0));
    EXPECT_TRUE(engine.evaluate({alertEngineProcess(1, 200)}, rules, alertEngineAt(5)).empty());
    rules.unignore("app");
    EXPECT_TRUE(engine.evaluate({alertEngineProcess(1, 200)}, rules, alertEngineAt(10)).empty()) << "already counted as fired";

    AlertRuleEngine byName;
    auto named = withRules({{AlertKind::cpu, true, 80, 5}});
    named.ignore("proc1");
    byName.evaluate({alertEngineProcess(1, 200)}, named, alertEngineAt(0));
    EXPECT_TRUE(byName.evaluate({alertEngineProcess(1, 200)}, named, alertEngineAt(5)).empty()) << "the process name counts too";

    auto snoozed = withRules({{AlertKind::cpu, true, 80, 5}, {AlertKind::diskWrite, true, 1048576, 5}});
    snoozed.snooze("app", AlertKind::cpu, alertEngineAt(0), 3600);
    AlertRuleEngine engine2;
    engine2.evaluate({alertEngineProcess(1, 200, std::nullopt, 5e6)}, snoozed, alertEngineAt(0));
    const auto firings = engine2.evaluate({alertEngineProcess(1, 200, std::nullopt, 5e6)}, snoozed, alertEngineAt(5));
    ASSERT_EQ(firings.size(), 1u);
    EXPECT_EQ(firings[0].kind, AlertKind::diskWrite) << "a cpu snooze silences cpu only";
}

TEST(AlertRuleEngineTest, MemoryGrowthAgainstTheLowestLevel)
{
    const uint64_t GiB = 1ULL << 30;
    const auto rules = withRules({{AlertKind::memoryGrowth, true, double(GiB), 600}});
    {
        AlertRuleEngine engine;
        EXPECT_TRUE(engine.evaluate({alertEngineProcess(1, 0, GiB)}, rules, alertEngineAt(0)).empty());
        EXPECT_TRUE(engine.evaluate({alertEngineProcess(1, 0, GiB + GiB / 2)}, rules, alertEngineAt(300)).empty());
        const auto firings = engine.evaluate({alertEngineProcess(1, 0, 2 * GiB + GiB / 4)}, rules, alertEngineAt(600));
        ASSERT_EQ(firings.size(), 1u);
        EXPECT_EQ(firings[0].value, double(GiB + GiB / 4));
        EXPECT_EQ(firings[0].sustainedSeconds, 600);
        EXPECT_TRUE(engine.evaluate({alertEngineProcess(1, 0, 3 * GiB)}, rules, alertEngineAt(605)).empty()) << "once until re-armed";
    }
    {
        AlertRuleEngine engine;
        engine.evaluate({alertEngineProcess(1, 0, GiB)}, rules, alertEngineAt(0));
        engine.evaluate({alertEngineProcess(1, 0, GiB + GiB / 2)}, rules, alertEngineAt(300));
        EXPECT_TRUE(engine.evaluate({alertEngineProcess(1, 0, 2 * GiB + GiB / 4)}, rules, alertEngineAt(599)).empty()) << "watched < 600 s";
    }
    {
        AlertRuleEngine engine;
        engine.evaluate({alertEngineProcess(1, 0, 3 * GiB)}, rules, alertEngineAt(0));
        engine.evaluate({alertEngineProcess(1, 0, GiB)}, rules, alertEngineAt(100));
        const auto firings = engine.evaluate({alertEngineProcess(1, 0, 2 * GiB + 1)}, rules, alertEngineAt(600));
        ASSERT_EQ(firings.size(), 1u) << "measured from the new low, not the first reading";
        EXPECT_EQ(firings[0].value, double(GiB + 1));
        EXPECT_EQ(firings[0].sustainedSeconds, 500);
        EXPECT_EQ(engine.tracks.at(1).memory.size(), 2u);
    }
}

TEST(AlertRuleEngineTest, TracksFollowTheInputs)
{
    const auto rules = withRules({{AlertKind::cpu, true, 80, 5}});
    AlertRuleEngine engine;
    engine.evaluate({alertEngineProcess(1, 200)}, rules, alertEngineAt(0));
    AlertInput reused = alertEngineProcess(1, 200);
    reused.startTime = alertEngineAt(-1);
    engine.evaluate({reused}, rules, alertEngineAt(2));
    EXPECT_EQ(engine.tracks.at(1).firstSeen, alertEngineAt(2)) << "another start time: a new track";

    EXPECT_TRUE(engine.evaluate({}, rules, alertEngineAt(4)).empty());
    EXPECT_TRUE(engine.tracks.empty());
    EXPECT_EQ(engine.lastTickDate, alertEngineAt(4));

    engine.evaluate({alertEngineProcess(1, 200)}, withRules({{AlertKind::thermal, true, 2, 5}}), alertEngineAt(6));
    EXPECT_EQ(engine.tracks.size(), 1u) << "some rule enabled: the loop still runs";
    engine.evaluate({alertEngineProcess(1, 200)}, withRules({}), alertEngineAt(8));
    EXPECT_TRUE(engine.tracks.empty());
}

TEST(AlertRuleEngineTest, FiringOrder)
{
    const auto rules = withRules({{AlertKind::cpu, true, 80, 5},
                                  {AlertKind::diskWrite, true, 1048576, 5},
                                  {AlertKind::memoryGrowth, true, 67108864, 5}});
    AlertRuleEngine engine;
    engine.evaluate({alertEngineProcess(2, 200, 1000, 5e6), alertEngineProcess(1, 200, 1000, 5e6)}, rules, alertEngineAt(0));
    const auto firings = engine.evaluate({alertEngineProcess(2, 200, 1e9, 5e6), alertEngineProcess(1, 200, 1e9, 5e6)}, rules, alertEngineAt(5));
    std::vector<std::pair<int32_t, AlertKind>> order;
    for (const auto& f : firings) order.emplace_back(f.pid, f.kind);
    EXPECT_EQ(order, (std::vector<std::pair<int32_t, AlertKind>>{{2, AlertKind::cpu},
                                                                  {2, AlertKind::diskWrite},
                                                                  {2, AlertKind::memoryGrowth},
                                                                  {1, AlertKind::cpu},
                                                                  {1, AlertKind::diskWrite},
                                                                  {1, AlertKind::memoryGrowth}}));
}

TEST(AlertRuleEngineTest, InputFromRow)
{
    ProcessRow row;
    row.sample.pid = 5;
    row.sample.name = "w";
    row.sample.residentBytes = 10;
    row.cpuPercent = 3;
    auto input = AlertInput::fromRow(row, std::nullopt);
    EXPECT_EQ(input.memoryBytes, 10u);
    EXPECT_EQ(input.diskWriteRate, std::nullopt);
    EXPECT_EQ(input.app(), "w");
    row.sample.footprintBytes = 20;
    row.ioRates = ProcessIORates{1, 2, 0, 0};
    input = AlertInput::fromRow(row, "App");
    EXPECT_EQ(input.memoryBytes, 20u);
    EXPECT_EQ(input.diskWriteRate, 2);
    EXPECT_EQ(input.app(), "App");
}

// ---- system engine

SystemAlertInput hot(ThermalLevel level = ThermalLevel::critical)
{
    SystemAlertInput input;
    input.thermal = level;
    input.startupName = "Macintosh HD";
    return input;
}

TEST(SystemAlertEngineTest, StepsTwoSecondsApartFireAtTheFourthStep)
{
    const auto rules = withRules({{AlertKind::thermal, true, 2, 5}});
    SystemAlertEngine engine;
    EXPECT_TRUE(engine.step(hot(ThermalLevel::nominal), rules, alertEngineAt(0)).empty());
    EXPECT_TRUE(engine.step(hot(), rules, alertEngineAt(2)).empty());
    EXPECT_TRUE(engine.step(hot(), rules, alertEngineAt(4)).empty());
    const auto firings = engine.step(hot(), rules, alertEngineAt(6));
    ASSERT_EQ(firings.size(), 1u);
    EXPECT_EQ(firings[0].sustainedSeconds, 6);
    EXPECT_EQ(firings[0].value, 3);
    EXPECT_EQ(firings[0].name, "macOS");
    EXPECT_EQ(firings[0].app, "macOS");
    EXPECT_EQ(firings[0].pid, 0);
    EXPECT_EQ(firings[0].detail, std::nullopt);
    EXPECT_TRUE(engine.step(hot(), rules, alertEngineAt(8)).empty());
}

TEST(SystemAlertEngineTest, FirstStepAndLongPauses)
{
    const auto rules = withRules({{AlertKind::thermal, true, 2, 5}});
    SystemAlertEngine engine;
    EXPECT_TRUE(engine.step(hot(), rules, alertEngineAt(0)).empty());
    EXPECT_EQ(engine.step(hot(), rules, alertEngineAt(5)).size(), 1u) << "5 + 0.000001 reaches 5";

    SystemAlertEngine paused;
    paused.step(hot(ThermalLevel::nominal), rules, alertEngineAt(0));
    EXPECT_EQ(paused.step(hot(), rules, alertEngineAt(3600)).size(), 1u) << "the hour since the last step counts";
}

TEST(SystemAlertEngineTest, IgnoredMacOSStartsTheCooldown)
{
    auto rules = withRules({{AlertKind::thermal, true, 2, 5}, {AlertKind::memoryPressure, true, 2, 5}});
    rules.ignore("MACOS");
    SystemAlertEngine engine;
    auto input = hot();
    input.pressure = MemoryPressure::critical;
    engine.step(input, rules, alertEngineAt(0));
    EXPECT_TRUE(engine.step(input, rules, alertEngineAt(5)).empty());
    EXPECT_EQ(engine.alerts.lastAlert.at(AlertKind::thermal), alertEngineAt(5));
    rules.unignore("macOS");
    engine.step(hot(ThermalLevel::nominal), rules, alertEngineAt(10));
    EXPECT_TRUE(engine.step(hot(), rules, alertEngineAt(20)).empty()) << "cooling down since the suppressed firing";
    EXPECT_EQ(engine.step(hot(), rules, alertEngineAt(305)).size(), 1u);

    engine.reset();
    engine.step(hot(), rules, alertEngineAt(306));
    EXPECT_EQ(engine.step(hot(), rules, alertEngineAt(311)).size(), 1u) << "reset forgets the cooldowns";
}

TEST(SystemAlertEngineTest, SnoozeOfMacOS)
{
    auto rules = withRules({{AlertKind::thermal, true, 2, 5}});
    rules.snooze("macOS", std::nullopt, alertEngineAt(0), 5);
    SystemAlertEngine engine;
    engine.step(hot(), rules, alertEngineAt(0));
    EXPECT_EQ(engine.step(hot(), rules, alertEngineAt(5)).size(), 1u) << "a snooze ending at now no longer applies";
}

TEST(SystemAlertEngineTest, BreachesAndFiringFields)
{
    SystemAlertInput input;
    input.pressure = MemoryPressure::warning;
    EXPECT_EQ(input.breach(AlertKind::memoryPressure, 3), std::nullopt);
    input.pressure = MemoryPressure::critical;
    EXPECT_EQ(input.breach(AlertKind::memoryPressure, 3), 4);
    EXPECT_EQ(input.breach(AlertKind::networkBurst, 1), std::nullopt);
    input.networkRate = 2;
    EXPECT_EQ(input.breach(AlertKind::networkBurst, 2), std::nullopt) << "strictly greater";
    input.startupFreeBytes = 999;
    EXPECT_EQ(input.breach(AlertKind::lowDisk, 999), std::nullopt) << "strictly less";
    EXPECT_EQ(input.breach(AlertKind::lowDisk, 1000), 999);
    EXPECT_EQ(input.breach(AlertKind::cpu, 0), std::nullopt);

    const auto rules = withRules({{AlertKind::lowDisk, true, 1e10, 5},
                                  {AlertKind::temperature, true, 90, 5},
                                  {AlertKind::memoryPressure, true, 2, 5},
                                  {AlertKind::networkBurst, true, 1048576, 5}});
    SystemAlertInput all = hot(ThermalLevel::nominal);
    all.startupFreeBytes = 8'500'000'000;
    all.hottestCPU = 99;
    all.pressure = MemoryPressure::warning;
    all.topCPUApp = "Xcode";
    all.topMemoryApp = "Safari";
    all.networkRate = 5e6;
    SystemAlertEngine engine;
    engine.step(all, rules, alertEngineAt(0));
    all.networkRate.reset();
    const auto firings = engine.step(all, rules, alertEngineAt(5));
    ASSERT_EQ(firings.size(), 3u);
    EXPECT_EQ(firings[0].kind, AlertKind::memoryPressure);
    EXPECT_EQ(firings[0].detail, "Safari uses the most memory.");
    EXPECT_EQ(firings[1].kind, AlertKind::lowDisk);
    EXPECT_EQ(firings[1].name, "Macintosh HD");
    EXPECT_EQ(firings[1].value, 8.5e9);
    EXPECT_EQ(firings[2].detail, "Xcode is the busiest app.");
    EXPECT_FALSE(engine.alerts.streaks.contains(AlertKind::networkBurst)) << "a missing reading ends the streak";
}

// ---- app-limit engine

AlertRuleSet appLimits(std::vector<AppAlertRule> limits)
{
    AlertRuleSet set;
    for (const auto& rule : limits) set.setAppRule(rule);
    return set;
}

TEST(AppLimitEngineTest, BreachIsStrictlyAboveTheLimit)
{
    AlertRuleSet rules;
    rules.appRules = {{"Builder", AppAlertRule::Metric::cpu, 150, 5, true}};
    AppLimitEngine engine;
    engine.step({{"builder", 1, 150.0, std::nullopt}}, rules, alertEngineAt(0));
    EXPECT_TRUE(engine.step({{"builder", 1, 150.0, std::nullopt}}, rules, alertEngineAt(10)).empty());
    EXPECT_TRUE(engine.alerts.streaks.empty());
    EXPECT_TRUE(engine.step({{"BUILDER", 1, 150.1, std::nullopt}}, rules, alertEngineAt(12)).empty());
    EXPECT_EQ(engine.alerts.streaks.at("builder|cpu"), alertEngineAt(10)) << "150.1 breaches, back-dated";
    const auto firings = engine.step({{"BUILDER", 4, 153.2, std::nullopt}}, rules, alertEngineAt(15));
    ASSERT_EQ(firings.size(), 1u);
    EXPECT_EQ(firings[0].detail, "Using 153.2% CPU (limit 150%)");
    EXPECT_EQ(firings[0].name, "BUILDER") << "the running app's spelling";
    EXPECT_EQ(firings[0].app, "BUILDER");
    EXPECT_EQ(firings[0].pid, 4);
    EXPECT_EQ(firings[0].value, 153.2);
    EXPECT_EQ(firings[0].sustainedSeconds, 5);
    EXPECT_EQ(firings[0].message(), "Using 153.2% CPU (limit 150%) for 5s.");
}

TEST(AppLimitEngineTest, MemoryLimitsAreClampedAndLaterUsagesWin)
{
    AlertRuleSet rules;
    rules.appRules = {{"Mail", AppAlertRule::Metric::memory, 1, 5, true}};
    AppLimitEngine engine;
    const std::vector<AppUsage> usages{{"Mail", 1, std::nullopt, 1ULL << 30}, {"mail", 2, std::nullopt, 1000}};
    engine.step(usages, rules, alertEngineAt(0));
    EXPECT_TRUE(engine.step(usages, rules, alertEngineAt(5)).empty()) << "the later usage, 1000 B, is below 64 MiB";
    const std::vector<AppUsage> big{{"Mail", 1, std::nullopt, 1ULL << 30}};
    const auto firings = engine.step(big, rules, alertEngineAt(10));
    ASSERT_EQ(firings.size(), 1u);
    EXPECT_EQ(firings[0].detail, "Using 1.00 GB of memory (limit 64.0 MB)");
}

TEST(AppLimitEngineTest, StreaksEndPerRule)
{
    const auto rules = appLimits({{"Mail", AppAlertRule::Metric::cpu, 100, 5, true},
                                  {"Mail", AppAlertRule::Metric::memory, 67108864, 5, true}});
    AppLimitEngine engine;
    engine.step({{"Mail", 1, 200.0, 1ULL << 30}}, rules, alertEngineAt(0));
    engine.step({{"Mail", 1, std::nullopt, 1ULL << 30}}, rules, alertEngineAt(5));
    EXPECT_FALSE(engine.alerts.streaks.contains("mail|cpu")) << "no CPU reading ends the CPU streak";
    EXPECT_TRUE(engine.alerts.streaks.contains("mail|memory"));
    EXPECT_TRUE(engine.alerts.alerted.contains("mail|memory"));

    engine.step({}, rules, alertEngineAt(6));
    EXPECT_TRUE(engine.alerts.streaks.empty()) << "the app quit";
    EXPECT_TRUE(engine.alerts.alerted.empty());
    EXPECT_EQ(engine.alerts.lastAlert.size(), 1u);
}

TEST(AppLimitEngineTest, IgnoreSnoozeAndFirstStep)
{
    auto rules = appLimits({{"Mail", AppAlertRule::Metric::cpu, 100, 5, true}});
    AppLimitEngine engine;
    EXPECT_TRUE(engine.step({{"Mail", 1, 200.0, std::nullopt}}, rules, alertEngineAt(0)).empty()) << "no previous step";

    rules.snooze("mail", AlertKind::cpu, alertEngineAt(0), 3600);
    AppLimitEngine otherKind;
    otherKind.step({{"Mail", 1, 200.0, std::nullopt}}, rules, alertEngineAt(0));
    EXPECT_EQ(otherKind.step({{"Mail", 1, 200.0, std::nullopt}}, rules, alertEngineAt(5)).size(), 1u)
        << "a snooze of another kind does not silence limits";

    rules.ignore("MAIL");
    AppLimitEngine ignored;
    ignored.step({{"Mail", 1, 200.0, std::nullopt}}, rules, alertEngineAt(0));
    EXPECT_TRUE(ignored.step({{"Mail", 1, 200.0, std::nullopt}}, rules, alertEngineAt(5)).empty());
    EXPECT_EQ(ignored.alerts.lastAlert.at("mail|cpu"), alertEngineAt(5));
}

// ---- idle development servers

AlertRuleSet devIdle(bool enabled, double hours = 4)
{
    return withRules({{AlertKind::devIdle, enabled, hours, 5}});
}

DevIdleAlertInput server(int32_t pid, std::optional<double> idle, std::optional<Date> start = t0,
                         std::vector<uint16_t> ports = {3000})
{
    return {pid, "node", start, idle, std::move(ports)};
}

TEST(DevIdleAlertEngineTest, ReportsOncePastTheThreshold)
{
    DevIdleAlertEngine engine;
    EXPECT_TRUE(engine.step({server(1, 14399)}, devIdle(true), t0).empty());
    const auto firings = engine.step({server(1, 14400)}, devIdle(true), t0);
    ASSERT_EQ(firings.size(), 1u);
    EXPECT_EQ(firings[0].detail, "Stopping it frees port 3000.");
    EXPECT_EQ(firings[0].value, 14400);
    EXPECT_EQ(firings[0].sustainedSeconds, 14400);
    EXPECT_EQ(firings[0].message(), "node (PID 1) has been idle for 4h 00m. Stopping it frees port 3000.");
    EXPECT_TRUE(engine.step({server(1, 90000)}, devIdle(true), t0).empty());

    engine.step({server(1, std::nullopt)}, devIdle(true), t0);
    EXPECT_EQ(engine.step({server(1, 20000)}, devIdle(true), t0).size(), 1u) << "active in between: reported again";

    EXPECT_TRUE(engine.step({server(1, 20000)}, devIdle(false), t0).empty());
    EXPECT_TRUE(engine.alerted.empty());
}

TEST(DevIdleAlertEngineTest, ReusedPidsAndThresholds)
{
    DevIdleAlertEngine engine;
    engine.step({server(1, 20000)}, devIdle(true), t0);
    EXPECT_TRUE(engine.step({server(1, 20000, t0 + 0.0005)}, devIdle(true), t0).empty());
    EXPECT_EQ(engine.step({server(1, 20000, t0 + 5)}, devIdle(true), t0).size(), 1u);

    DevIdleAlertEngine noStart;
    noStart.step({server(1, 20000, std::nullopt)}, devIdle(true), t0);
    EXPECT_TRUE(noStart.step({server(1, 20000, t0 + 5)}, devIdle(true), t0).empty());

    DevIdleAlertEngine clamped;
    EXPECT_TRUE(clamped.step({server(1, 168 * 3600 - 1)}, devIdle(true, 500), t0).empty());
    EXPECT_EQ(clamped.step({server(1, 3600, t0, {})}, devIdle(true, 0.5), t0).at(0).detail, std::nullopt);
    const auto two = DevIdleAlertEngine{}.step({server(2, 20000, t0, {3000, 5173})}, devIdle(true), t0);
    EXPECT_EQ(two.at(0).detail, "Stopping it frees ports 3000, 5173.");
}

TEST(DevIdleAlertEngineTest, SuppressedServersStayReported)
{
    auto rules = devIdle(true);
    rules.snooze("NODE", AlertKind::devIdle, t0, 60);
    DevIdleAlertEngine engine;
    EXPECT_TRUE(engine.step({server(1, 20000)}, rules, t0).empty());
    EXPECT_TRUE(engine.step({server(1, 20000)}, rules, t0 + 120).empty()) << "not reported after the snooze either";
}

// ---- the first form's CPU evaluator

ProcessRow alertEngineRow(int32_t pid, std::optional<double> cpu, std::optional<Date> start = t0 + -100)
{
    ProcessRow r;
    r.sample.pid = pid;
    r.sample.name = "node";
    r.sample.startTime = start;
    r.cpuPercent = cpu;
    return r;
}

TEST(CPUAlertEvaluatorTest, BackDatedStreakAndCooldown)
{
    const auto rule = CPUAlertRule::make(true, 80, 30, 300);
    CPUAlertEvaluator evaluator;
    std::vector<double> fired;
    for (double s = 0; s <= 400; s += 2) {
        const double cpu = s < 10 || s == 100 ? 80 : 120;
        for (const auto& e : evaluator.evaluate({alertEngineRow(812, cpu)}, rule, alertEngineAt(s))) {
            fired.push_back(s);
            if (fired.size() == 1) {
                EXPECT_EQ(e.sustainedSeconds, 30);
                EXPECT_EQ(e.cpuPercent, 120);
            }
        }
    }
    EXPECT_EQ(fired, (std::vector<double>{38, 338}));
}

TEST(CPUAlertEvaluatorTest, FirstTickReusedPidAndRuleOff)
{
    const auto rule = CPUAlertRule::make(true, 80, 1, 300);
    CPUAlertEvaluator evaluator;
    EXPECT_TRUE(evaluator.evaluate({alertEngineRow(1, 200)}, rule, alertEngineAt(0)).empty());
    EXPECT_EQ(evaluator.evaluate({alertEngineRow(1, 200)}, rule, alertEngineAt(2)).size(), 1u);
    EXPECT_EQ(evaluator.evaluate({alertEngineRow(1, 200, t0 + 1)}, rule, alertEngineAt(4)).size(), 1u) << "a new process behind the pid";

    EXPECT_TRUE(evaluator.evaluate({alertEngineRow(1, 200)}, CPUAlertRule::make(false, 80, 1, 300), alertEngineAt(6)).empty());
    EXPECT_TRUE(evaluator.tracks.empty());
    EXPECT_EQ(evaluator.lastTickDate, alertEngineAt(6));
    evaluator.evaluate({alertEngineRow(2, 200, std::nullopt)}, rule, alertEngineAt(10));
    EXPECT_EQ(evaluator.tracks.at(2).streakStart, alertEngineAt(6)) << "back-dated to the tick with the rule off";
    evaluator.evaluate({alertEngineRow(2, std::nullopt, std::nullopt)}, rule, alertEngineAt(12));
    EXPECT_TRUE(evaluator.tracks.contains(2)) << "kept for its cooldown";
}

TEST(CPUAlertEvaluatorTest, RuleClampingAndTexts)
{
    EXPECT_EQ(CPUAlertRule::make(true, 2, 0, -10), (CPUAlertRule{true, 5, 1, 0}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(CPUAlertRule::make(false, nan, nan, nan), (CPUAlertRule{false, 80, 30, 300}));
    const CPUAlertEvent event{812, "node", 250, 65};
    EXPECT_EQ(event.title(), "High CPU: node");
    EXPECT_EQ(event.message(), "node (PID 812) has used 250.0 % CPU for 1m 05s.");
}

}  // namespace
}  // namespace zentrol

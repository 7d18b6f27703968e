// The insights' judgements over one tick, and what reaches the log and the
// notifier.
#include <gtest/gtest.h>

#include "Zentrol/Live/ProcessInsights.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "core/alerts/AlertRuleConfig.h"
#include "tests/ui/MonitorFakes.h"

namespace zentrol {
namespace {

struct RecordingDelivery final : AlertDelivery {
    std::vector<AlertFiring> logged, notified;
    void log(const AlertFiring& firing, Date) override { logged.push_back(firing); }
    void notify(const AlertFiring& firing) override { notified.push_back(firing); }
};

ProcessRow appRow(int32_t pid, std::string name, std::optional<double> cpu, std::optional<uint64_t> memory,
                  uint32_t uid = 501)
{
    ProcessRow row;
    row.sample.pid = pid;
    row.sample.name = std::move(name);
    row.sample.uid = uid;
    row.cpuPercent = cpu;
    row.sample.footprintBytes = memory;
    return row;
}

AlertFiring firing(std::string name)
{
    AlertFiring f;
    f.name = name;
    f.app = std::move(name);
    return f;
}

const Date now = Date::fromTimeIntervalSince1970(1'750'000'000);

TEST(ProcessInsights, TheBusiestAppsFollowTheUsageListsOrder)
{
    SamplerDemandBoard board;
    ProcessInsights insights(nullptr, board);
    const AlertRuleSet rules = AlertRuleSet::migrated(false, 80, 30);
    struct Case {
        const char* name;
        std::vector<ProcessRow> rows;
        std::optional<std::string> cpu, memory;
    };
    const std::vector<Case> cases{
        {"nothing", {appRow(0, "kernel", 50, 100)}, std::nullopt, std::nullopt},
        {"ties keep the first", {appRow(10, "a", 30, 5), appRow(11, "b", 30, 9)}, "a", "b"},
        {"exactly 5 % is not busy", {appRow(10, "a", 5.0, 1)}, std::nullopt, "a"},
        {"just above", {appRow(10, "a", 5.01, 1)}, "a", "a"},
        {"no memory figures", {appRow(10, "a", 1, std::nullopt), appRow(11, "b", 1, std::nullopt)}, std::nullopt, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppGroupingResult grouping;
        grouping.ungrouped = c.rows;
        (void)insights.update(c.rows, grouping, {}, rules, 501, now);
        EXPECT_EQ(insights.topCPUApp(), c.cpu);
        EXPECT_EQ(insights.topMemoryApp(), c.memory);
    }
}

TEST(ProcessInsights, OnlyTheUsersOwnDevelopmentServersAreTracked)
{
    SamplerDemandBoard board;
    ProcessInsights insights(nullptr, board);
    ProcessRow mine = appRow(10, "node", 0, 1);
    mine.sample.path = "/usr/bin/node";
    ProcessRow theirs = appRow(11, "node", 0, 1, 0);
    theirs.sample.path = "/usr/bin/node";
    AppGroupingResult grouping;
    grouping.ungrouped = {mine, theirs};
    const int64_t before = insights.devRevision();
    (void)insights.update(grouping.ungrouped, grouping, {}, AlertRuleSet::migrated(false, 80, 30), 501, now);
    EXPECT_EQ(insights.devIdle().trackCount(), 1u);
    EXPECT_EQ(insights.devRevision(), before + 1) << "raised on every process pass";
}

TEST(ProcessInsights, EveryFiringIsLoggedAndThreePerTickAreNotified)
{
    SamplerDemandBoard board;
    RecordingDelivery delivery;
    ProcessInsights insights(&delivery, board);
    insights.post({firing("p1"), firing("p2"), firing("p3"), firing("p4")}, now, 3);
    insights.post({firing("s1"), firing("s2")}, now, 3);
    EXPECT_EQ(delivery.logged.size(), 6u);
    ASSERT_EQ(delivery.notified.size(), 3u);
    EXPECT_EQ(delivery.notified[2].name, "p3");
    insights.post({}, Date::fromTimeIntervalSince1970(now.timeIntervalSince1970() + 5), 3);
    insights.post({firing("n1")}, Date::fromTimeIntervalSince1970(now.timeIntervalSince1970() + 5), 3);
    EXPECT_EQ(delivery.notified.size(), 4u) << "the next tick notifies again";
}

TEST(ProcessInsights, TheTemperatureRuleDemandsTheSensorsWhileItIsOn)
{
    test::MonitorRig rig;
    auto& insights = rig.monitor->insights();
    SamplerDemandBoard& board = rig.demands;
    (void)insights.systemAlerts(*rig.monitor, now);
    EXPECT_TRUE(board.unionOfAll().isEmpty());
    AlertRuleSet rules = rig.monitor->alertRules();
    rules.setRule(AlertRuleConfig::clamped(AlertKind::temperature, true, 90, 60));
    rig.monitor->setAlertRules(rules);
    (void)insights.systemAlerts(*rig.monitor, now);
    EXPECT_TRUE(board.unionOfAll().contains(SamplerDemand::sensors()));
    EXPECT_TRUE(insights.demandsSensors());
    rules.setRule(AlertRuleConfig::clamped(AlertKind::temperature, false, 90, 60));
    rig.monitor->setAlertRules(rules);
    (void)insights.systemAlerts(*rig.monitor, now);
    EXPECT_TRUE(board.unionOfAll().isEmpty());
}

// An app limit fires from ticks only while it is on; turned off and on
// again, its streak starts again from the tick it came back on.
TEST(ProcessInsights, TicksFireAnAppLimitOnlyWhileItIsOn)
{
    RecordingDelivery delivery;
    test::MonitorRig rig({}, &delivery);
    AlertRuleSet rules = AlertRuleSet::migrated(false, 80, 30);
    rules.cooldownSeconds = 0;
    AppAlertRule limit{"node", AppAlertRule::Metric::cpu, 50, 5, true};
    const auto setLimit = [&](bool on) {
        limit.isEnabled = on;
        rules.setAppRule(limit);
        rig.monitor->setAlertRules(rules);
    };
    // The tick numbers, from 1, at which the limit fired.
    const auto ticks = [&](int count) {
        std::vector<int> fired;
        for (int i = 1; i <= count; ++i) {
            rig.clock.advance(2);
            const size_t before = delivery.logged.size();
            MonitorSnapshot s = rig.snapshot(0.5, {appRow(300, "node", 90, 1 << 20), appRow(301, "postgres", 1, 1 << 20)});
            s.includesProcesses = true;
            rig.monitor->apply(s);
            for (size_t k = before; k < delivery.logged.size(); ++k)
                if (delivery.logged[k].kind == AlertKind::appLimit) fired.push_back(i);
        }
        return fired;
    };
    setLimit(true);
    EXPECT_EQ(ticks(6), std::vector<int>{4}) << "on: fires once the 5 s have passed";
    setLimit(false);
    EXPECT_EQ(ticks(6), std::vector<int>{}) << "off: nothing";
    setLimit(true);
    EXPECT_EQ(ticks(6), std::vector<int>{3}) << "on again: a streak of its own, from the tick before";
}

TEST(ProcessInsights, NoRestartLoopIsLookedUpWhileNoneIsKnown)
{
    SamplerDemandBoard board;
    ProcessInsights insights(nullptr, board);
    EXPECT_EQ(insights.restartLoop(appRow(10, "a", 1, 1)), nullptr);
    EXPECT_EQ(insights.endedProcess(10), nullptr);
}

}  // namespace
}  // namespace zentrol

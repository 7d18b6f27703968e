#include <gtest/gtest.h>

#include <limits>

#include "core/status/SamplingSchedule.h"

namespace zentrol {
namespace {

AlertRuleSet rulesWith(std::vector<AlertRuleConfig> rules, std::vector<AppAlertRule> appRules = {})
{
    return AlertRuleSet{std::move(rules), std::move(appRules)};
}

TEST(SamplingSchedule, ProcessPeriodComesFromRulesThatWatchSingleProcesses)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        AlertRuleSet rules;
        double expected;
    } cases[] = {
        {"no rules", {}, 60},
        {"only a thermal rule", rulesWith({{AlertKind::thermal, true, 2, 10}}), 60},
        {"cpu 120 s", rulesWith({{AlertKind::cpu, true, 80, 120}}), 60},
        {"cpu 30 s", rulesWith({{AlertKind::cpu, true, 80, 30}}), 30},
        {"cpu 2 s", rulesWith({{AlertKind::cpu, true, 80, 2}}), 5},
        {"cpu 0 s", rulesWith({{AlertKind::cpu, true, 80, 0}}), 5},
        {"cpu negative", rulesWith({{AlertKind::cpu, true, 80, -4}}), 5},
        {"cpu 90 s", rulesWith({{AlertKind::cpu, true, 80, 90}}), 60},
        {"cpu infinite", rulesWith({{AlertKind::cpu, true, 80, inf}}), 60},
        {"disabled cpu", rulesWith({{AlertKind::cpu, false, 80, 5}}), 60},
        {"memory growth does not count", rulesWith({{AlertKind::memoryGrowth, true, 1, 10}}), 60},
        {"disk writes 20 s", rulesWith({{AlertKind::diskWrite, true, 1, 20}}), 20},
        {"app rule on memory", rulesWith({}, {{"Mail", AppAlertRule::Metric::memory, 1e9, 10, true}}), 10},
        {"disabled app rule", rulesWith({}, {{"Mail", AppAlertRule::Metric::cpu, 100, 10, false}}), 60},
    };
    for (const auto& c : cases) EXPECT_EQ(SamplingSchedule::processPeriod(c.rules), c.expected) << c.name;
}

TEST(SamplingSchedule, DueAfterThePeriodLessHalfASecond)
{
    const Date last = Date::fromTimeIntervalSince1970(1000);
    EXPECT_TRUE(SamplingSchedule::isProcessSampleDue(std::nullopt, last, 30));
    EXPECT_FALSE(SamplingSchedule::isProcessSampleDue(last, last + 29.4, 30));
    EXPECT_TRUE(SamplingSchedule::isProcessSampleDue(last, last + 29.5, 30));
}

TEST(SamplingSchedule, AWallClockSetBackIsDueAtOnce)
{
    const Date last = Date::fromTimeIntervalSince1970(1000);
    EXPECT_TRUE(SamplingSchedule::isProcessSampleDue(last, last + -3600, 30));
    EXPECT_TRUE(SamplingSchedule::isProcessSampleDue(last, last + -0.001, 60));
}

TEST(SamplingSchedule, SleepTolerance)
{
    EXPECT_DOUBLE_EQ(SamplingSchedule::sleepTolerance(2, true), 0.2);
    EXPECT_DOUBLE_EQ(SamplingSchedule::sleepTolerance(2, false), 0.4);
    for (double period : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(SamplingSchedule::sleepTolerance(period, true), 0) << period;
}

TEST(HostReadings, NeededByWhatShowsReadingsInTheBackground)
{
    EXPECT_EQ(HostReadings::needed({MenuBarMetric::cpu, MenuBarMetric::memory}, false, false, false, false).rawValue, 0);
    EXPECT_EQ(HostReadings::needed({MenuBarMetric::network, MenuBarMetric::battery}, false, false, false, false).rawValue, 9);
    EXPECT_EQ(HostReadings::needed({MenuBarMetric::disk, MenuBarMetric::gpu}, false, false, false, false).rawValue, 6);
    for (int flag = 0; flag < 4; ++flag)
        EXPECT_EQ(HostReadings::needed({}, flag == 0, flag == 1, flag == 2, flag == 3), HostReadings::all()) << flag;
}

TEST(HostReadings, SetOperations)
{
    HostReadings r = HostReadings::none();
    EXPECT_TRUE(r.isEmpty());
    r.insert(HostReadings::disk());
    r.insert(HostReadings::gpu());
    EXPECT_TRUE(r.contains(HostReadings::disk()));
    EXPECT_FALSE(r.contains(HostReadings::power()));
    r.remove(HostReadings::disk());
    EXPECT_EQ(r, HostReadings::gpu());
    EXPECT_EQ(HostReadings::all().intersection(HostReadings::network()), HostReadings::network());
    EXPECT_EQ(HostReadings::network().unionWith(HostReadings::power()).rawValue, 9);
}

}  // namespace
}  // namespace zentrol

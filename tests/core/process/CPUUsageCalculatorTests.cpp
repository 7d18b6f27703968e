#include <gtest/gtest.h>

#include "core/process/CPUUsageCalculator.h"
#include "core/system/HostCPUUsage.h"
#include "core/system/MachTimebase.h"

namespace zentrol {
namespace {

constexpr uint64_t second = 1'000'000'000;

TEST(MachTimebase, ConvertsTicksWithoutOverflow)
{
    EXPECT_EQ(MachTimebase(125, 3).nanoseconds(3'000'000'000ULL), 125'000'000'000ULL);
    EXPECT_EQ(MachTimebase::identity().nanoseconds(12345), 12345u);
    EXPECT_EQ(MachTimebase(5, 0).denom, 1u);
    EXPECT_EQ(MachTimebase(1000, 1).nanoseconds(UINT64_MAX / 10), UINT64_MAX);
    EXPECT_EQ(MachTimebase(10'000'000, 1).nanoseconds(7), 70'000'000u) << "clock ticks at 100 Hz";
}

TEST(HostCPUUsage, SharesBetweenTwoReadings)
{
    const auto usage = HostCPUUsage::between({100, 50, 800, 50}, {200, 100, 1600, 100});
    EXPECT_DOUBLE_EQ(usage.user, 0.15);
    EXPECT_DOUBLE_EQ(usage.system, 0.05);
    EXPECT_EQ(HostCPUUsage::between({1, 2, 3, 4}, {1, 2, 3, 4}), (HostCPUUsage{0, 0}));
}

TEST(HostCPUUsage, AWrappedCounterCountsItsTrueAdvance)
{
    const auto usage = HostCPUUsage::between({4'294'967'290u, 0, 0, 0}, {10, 0, 16, 0});
    EXPECT_DOUBLE_EQ(usage.user, 0.5);
}

TEST(HostCPUUsage, TotalIsCappedAtOne)
{
    EXPECT_EQ((HostCPUUsage{0.7, 0.5}).total(), 1.0);
}

ProcessSample cpuSample(int32_t pid, std::optional<uint64_t> cpuNs, std::optional<double> start = 100.0)
{
    ProcessSample s;
    s.pid = pid;
    s.cpuTimeNs = cpuNs;
    if (start) s.startTime = Date::fromTimeIntervalSince1970(*start);
    return s;
}

const Date t0 = Date::fromTimeIntervalSince1970(1000);

TEST(CPUUsageCalculator, PercentOfOneCore)
{
    CPUUsageCalculator calc(250'000'000);
    EXPECT_TRUE(calc.update({cpuSample(1, 0), cpuSample(2, 0)}, 10 * second, t0).empty());
    const auto p = calc.update({cpuSample(1, second / 2), cpuSample(2, 4 * second)}, 11 * second, t0 + 1);
    EXPECT_DOUBLE_EQ(p.at(1), 50);
    EXPECT_DOUBLE_EQ(p.at(2), 400) << "four cores read about 400";
}

TEST(CPUUsageCalculator, TwoSecondsOverHalfASecondIsFourHundred)
{
    CPUUsageCalculator calc(250'000'000);
    calc.update({cpuSample(1, 0)}, 10 * second, t0);
    EXPECT_DOUBLE_EQ(calc.update({cpuSample(1, 2 * second)}, 10 * second + second / 2, t0 + 0.5).at(1), 400);
}

TEST(CPUUsageCalculator, ASampleWithoutCpuTimeLeavesNoBaseline)
{
    CPUUsageCalculator calc(250'000'000);
    calc.update({cpuSample(1, std::nullopt)}, 1 * second, t0);
    EXPECT_FALSE(calc.update({cpuSample(1, second)}, 2 * second, t0 + 1).count(1)) << "born before the last step";
    EXPECT_TRUE(calc.update({cpuSample(1, 2 * second)}, 3 * second, t0 + 2).count(1));
}

// Baselines and answers are kept from step to step: a pid missing from a
// step loses both, and an answer of an earlier step never stands for a step
// that gave none.
TEST(CPUUsageCalculator, EachStepAnswersForItsOwnSamplesOnly)
{
    CPUUsageCalculator calc(250'000'000);
    calc.update({cpuSample(1, 0), cpuSample(2, 0)}, 10 * second, t0);
    auto p = calc.update({cpuSample(1, second), cpuSample(2, second)}, 11 * second, t0 + 1);
    EXPECT_EQ(p.size(), 2u);
    p = calc.update({cpuSample(2, 2 * second)}, 12 * second, t0 + 2);
    EXPECT_EQ(p, (PidMap<double>{{2, 100}})) << "pid 1 was not sampled";
    p = calc.update({cpuSample(1, 9 * second), cpuSample(2, second)}, 13 * second, t0 + 3);
    EXPECT_TRUE(p.empty()) << "pid 1 has no baseline left, pid 2 went back (a reset)";
    p = calc.update({cpuSample(1, 9 * second + second / 4), cpuSample(2, second)}, 14 * second, t0 + 4);
    EXPECT_EQ(p, (PidMap<double>{{1, 25}, {2, 0}}));
    // Too soon: the last step's answers, for the samples still there.
    EXPECT_EQ(calc.update({cpuSample(2, 5 * second)}, 14 * second + 1, t0 + 4), (PidMap<double>{{2, 0}}));
    EXPECT_EQ(calc.update({cpuSample(1, 10 * second)}, 15 * second, t0 + 5), (PidMap<double>{{1, 75}}));
}

TEST(CPUUsageCalculator, AReusedPidBornBeforeTheLastStepGetsNothing)
{
    CPUUsageCalculator calc(250'000'000);
    calc.update({cpuSample(1, 5 * second, 100)}, 1 * second, t0);
    EXPECT_FALSE(calc.update({cpuSample(1, 6 * second, 103)}, 2 * second, t0 + 1).count(1));
}

TEST(CPUUsageCalculator, AResetGivesNoPercentage)
{
    CPUUsageCalculator calc(250'000'000);
    calc.update({cpuSample(1, 5 * second)}, 1 * second, t0);
    EXPECT_FALSE(calc.update({cpuSample(1, 1 * second)}, 2 * second, t0 + 1).count(1));
}

TEST(CPUUsageCalculator, UpdatesCloserThanTheMinimumRepeatTheLastAnswer)
{
    CPUUsageCalculator calc(250'000'000);
    calc.update({cpuSample(1, 0), cpuSample(2, 0)}, 1 * second, t0);
    const auto full = calc.update({cpuSample(1, second / 4), cpuSample(2, 0)}, 2 * second, t0 + 1);
    // pid 2 is replaced by another process with the same pid: it gets nothing.
    const auto cached = calc.update({cpuSample(1, std::nullopt), cpuSample(2, 0, 1000.9)}, 2 * second + 100'000'000, t0 + 1.1);
    EXPECT_EQ(cached.size(), 1u);
    EXPECT_EQ(cached.at(1), full.at(1));
}

}  // namespace
}  // namespace zentrol

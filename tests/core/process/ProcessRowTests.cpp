#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/process/ProcessRow.h"

namespace zentrol {
namespace {

ProcessSample sample(int32_t pid)
{
    ProcessSample s;
    s.pid = pid;
    s.name = "p" + std::to_string(pid);
    return s;
}

TEST(ProcessRow, RowsTakeEachPidsEntriesFromBothMaps)
{
    const ProcessIORates rates{100, 200, 3, 4};
    const auto rows = ProcessRow::rows(std::vector{sample(10), sample(20)}, {{10, 12.5}}, {{20, rates}, {99, rates}});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].sample.pid, 10);
    EXPECT_EQ(rows[0].cpuPercent, 12.5);
    EXPECT_FALSE(rows[0].ioRates);
    EXPECT_EQ(rows[0].energyImpact, 12.5);
    EXPECT_EQ(rows[1].sample.pid, 20);
    EXPECT_FALSE(rows[1].cpuPercent);
    EXPECT_EQ(rows[1].ioRates, rates);
    EXPECT_FALSE(rows[1].energyImpact) << "wake-ups alone never make an estimate";
}

TEST(ProcessRow, DuplicatePidsEachGetARowFromTheSameEntries)
{
    const auto rows = ProcessRow::rows(std::vector{sample(5), sample(5)}, {{5, 7.0}}, {});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].cpuPercent, 7.0);
    EXPECT_EQ(rows[1].cpuPercent, 7.0);
}

TEST(ProcessRow, EmptySamplesGiveNoRows)
{
    EXPECT_TRUE(ProcessRow::rows(std::vector<ProcessSample>{}, {{1, 1.0}}, {}).empty());
}

struct EnergyCase {
    const char* name;
    std::optional<double> cpu;
    std::optional<ProcessIORates> rates;
    std::optional<double> expected;
};

class EnergyEstimate : public testing::TestWithParam<EnergyCase> {};

TEST_P(EnergyEstimate, MatchesTheFormula)
{
    const auto& c = GetParam();
    const auto energy = EnergyEstimator::estimate(c.cpu, c.rates);
    ASSERT_EQ(energy.has_value(), c.expected.has_value());
    if (energy) {
        EXPECT_DOUBLE_EQ(*energy, *c.expected);
    }
}

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, EnergyEstimate,
    testing::Values(EnergyCase{"wakeupsAdd", 50.0, ProcessIORates{0, 0, 100, 200}, 54.0},
                    EnergyCase{"negativeCpuCountsAsZero", -5.0, std::nullopt, 0.0},
                    EnergyCase{"noCpu", std::nullopt, ProcessIORates{0, 0, 100, 0}, std::nullopt},
                    EnergyCase{"nanCpu", nan, std::nullopt, std::nullopt},
                    EnergyCase{"infiniteCpu", inf, std::nullopt, std::nullopt},
                    EnergyCase{"infiniteWakeups", 10.0, ProcessIORates{0, 0, inf, 0}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProcessRow, RowKeepsNegativeAndNonFiniteCpuUnchanged)
{
    auto rows = ProcessRow::rows(std::vector{sample(1), sample(2)}, {{1, -5.0}, {2, nan}}, {});
    EXPECT_EQ(rows[0].cpuPercent, -5.0);
    EXPECT_EQ(rows[0].energyImpact, 0.0);
    ASSERT_TRUE(rows[1].cpuPercent);
    EXPECT_TRUE(std::isnan(*rows[1].cpuPercent));
    EXPECT_FALSE(rows[1].energyImpact);
}

TEST(ProcessRow, DerivedValuesFallBackAsDocumented)
{
    ProcessRow bare{sample(1), std::nullopt, std::nullopt, std::nullopt};
    EXPECT_FALSE(bare.memoryBytes());
    EXPECT_EQ(bare.memorySortValue(), 0u);
    EXPECT_EQ(bare.cpuSortValue(), -1);
    EXPECT_EQ(bare.threadsSortValue(), -1);
    EXPECT_EQ(bare.diskReadSortValue(), -1);
    EXPECT_EQ(bare.diskWriteSortValue(), -1);
    EXPECT_EQ(bare.energySortValue(), -1);
    EXPECT_FALSE(bare.diskReadRate());

    ProcessRow full = bare;
    full.sample.residentBytes = 100;
    EXPECT_EQ(full.memoryBytes(), 100u);
    full.sample.footprintBytes = 70;
    EXPECT_EQ(full.memoryBytes(), 70u) << "footprint wins over resident";
    full.ioRates = ProcessIORates{1, 2, 3, 4};
    EXPECT_EQ(full.diskWriteRate(), 2.0);
    EXPECT_EQ(full.ioRates->wakeupsPerSec(), 7.0);
}

TEST(ProcessRow, EqualityComparesEveryFieldAndNaNNeverEquals)
{
    ProcessRow a{sample(1), 3.0, std::nullopt, 3.0};
    ProcessRow b = a;
    EXPECT_EQ(a, b);
    b.sample.startTime = Date::fromTimeIntervalSince1970(5);
    EXPECT_NE(a, b);
    ProcessRow n1{sample(1), nan, std::nullopt, std::nullopt};
    ProcessRow n2 = n1;
    EXPECT_NE(n1, n2);
}

}  // namespace
}  // namespace zentrol

#include <gtest/gtest.h>

#include "core/network/docker/DockerContainerStats.h"

namespace zentrol {
namespace {

DockerRawStats raw(std::optional<uint64_t> total, std::optional<uint64_t> system, int64_t cpus = 0,
                   std::optional<uint64_t> preTotal = std::nullopt, std::optional<uint64_t> preSystem = std::nullopt)
{
    return DockerRawStats{total, system, cpus, preTotal, preSystem, 50, 200};
}

TEST(DockerCPUCalculator, FallsBackOnTheRememberedReading)
{
    DockerCPUCalculator calc;
    auto s = calc.stats("a", raw(2'000'000'000, 10'000'000'000, 4));
    EXPECT_EQ(s.cpuPercent, std::nullopt);
    EXPECT_EQ(s.memoryUsed, 50u);
    EXPECT_EQ(s.memoryLimit, 200u);
    EXPECT_EQ(calc.stats("a", raw(3'000'000'000, 14'000'000'000, 4)).cpuPercent, 100.0);
    EXPECT_EQ(calc.stats("a", raw(3'000'000'000, 15'000'000'000, 4)).cpuPercent, 0.0);
}

TEST(DockerCPUCalculator, PrefersTheEnginesPreviousReading)
{
    DockerCPUCalculator calc;
    calc.stats("a", raw(1, 1));
    EXPECT_EQ(calc.stats("a", raw(700, 11000, 0, 500, 10000)).cpuPercent, 20.0);
    EXPECT_EQ(calc.stats("b", raw(650, 11000, 2, 500, 10000)).cpuPercent, 30.0);

    DockerCPUCalculator zeroPre;
    zeroPre.stats("a", raw(100, 1000));
    EXPECT_EQ(zeroPre.stats("a", raw(200, 2000, 1, 150, 0)).cpuPercent, 10.0);
}

TEST(DockerCPUCalculator, BackwardsOrMissingCountersGiveNoPercentage)
{
    DockerCPUCalculator calc;
    calc.stats("a", raw(100, 1000));
    EXPECT_EQ(calc.stats("a", raw(200, 1000)).cpuPercent, std::nullopt);  // same system: replaced
    EXPECT_EQ(calc.stats("a", raw(150, 2000)).cpuPercent, std::nullopt);  // total went back: replaced
    EXPECT_EQ(calc.stats("a", raw(250, 3000)).cpuPercent, 10.0);

    EXPECT_EQ(calc.stats("a", raw(999, 0)).cpuPercent, std::nullopt);  // untouched
    EXPECT_EQ(calc.stats("a", raw(std::nullopt, 5000)).cpuPercent, std::nullopt);
    EXPECT_EQ(calc.stats("a", raw(350, 4000)).cpuPercent, 10.0);
}

TEST(DockerCPUCalculator, PruneForgetsContainersNoLongerListed)
{
    DockerCPUCalculator calc;
    calc.stats("a", raw(100, 1000));
    calc.stats("b", raw(100, 1000));
    calc.prune({"b"});
    EXPECT_EQ(calc.rememberedCount(), 1u);
    EXPECT_EQ(calc.stats("a", raw(200, 2000)).cpuPercent, std::nullopt);
    calc.prune({});
    EXPECT_EQ(calc.rememberedCount(), 0u);
    EXPECT_EQ(calc.stats("b", raw(200, 2000, 0, 100, 1000)).cpuPercent, 10.0);
}

TEST(DockerContainerStats, MemoryFraction)
{
    EXPECT_EQ((DockerContainerStats{std::nullopt, 50, 200}).memoryFraction(), 0.25);
    EXPECT_EQ((DockerContainerStats{std::nullopt, 300, 200}).memoryFraction(), 1.0);
    EXPECT_EQ((DockerContainerStats{std::nullopt, 300, 0}).memoryFraction(), std::nullopt);
    EXPECT_EQ((DockerContainerStats{std::nullopt, std::nullopt, 10}).memoryFraction(), std::nullopt);
}

}  // namespace
}  // namespace zentrol

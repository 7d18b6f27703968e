// The hardware sampler's demands and schedule, over a fake machine.
#include <gtest/gtest.h>

#include "tests/services/SamplingFakes.h"
#include "services/HardwareSampler.h"

namespace zentrol {
namespace {

using test::FakeSystemReader;

const Date t0 = Date::fromTimeIntervalSince1970(1'700'000'000);

VolumeInfo volume(const char* path, bool root)
{
    return VolumeInfo(path, path, "ext4", 1000, 500, std::nullopt, true, true, false, false, root);
}

TEST(SamplerDemandBoard, TokensAndTheirUnion)
{
    SamplerDemandBoard board;
    EXPECT_TRUE(board.unionOfAll().isEmpty());
    const UUID a = UUID::random(), b = UUID::random();
    board.set(SamplerDemand::sensors(), a);
    board.set(SamplerDemand::sensors().unionWith(SamplerDemand::battery()), b);
    EXPECT_EQ(board.unionOfAll(), SamplerDemand{9});
    board.set(std::nullopt, b);
    EXPECT_EQ(board.unionOfAll(), SamplerDemand::sensors());
    board.set(SamplerDemand{}, a);
    EXPECT_TRUE(board.unionOfAll().isEmpty()) << "an empty demand removes the entry";
    board.set(SamplerDemand::cpuDetail(), a);
    board.set(SamplerDemand::allVolumes(), a);
    EXPECT_EQ(board.unionOfAll(), SamplerDemand::allVolumes()) << "replaced under the same token";
}

TEST(HardwareSampler, WithoutDemandOnlySwapAndNowAndThenTheStartupVolume)
{
    FakeSystemReader machine;
    machine.rootVolume = {volume("/", true)};
    HardwareSampler sampler(machine);
    const auto first = sampler.sample(t0, {}, std::nullopt);
    EXPECT_TRUE(first.swap);
    EXPECT_FALSE(first.sensors || first.cpuDetail || first.battery);
    ASSERT_TRUE(first.volumes);
    EXPECT_EQ(first.volumes->size(), 1u);
    EXPECT_FALSE(first.volumesComplete);

    EXPECT_FALSE(sampler.sample(t0 + 10, {}, std::nullopt).volumes) << "not due for 30 s";
    EXPECT_TRUE(sampler.sample(t0 + 30, {}, std::nullopt).volumes);
    EXPECT_TRUE(sampler.sample(t0 + 20, {}, std::nullopt).volumes) << "the clock went back";
    EXPECT_EQ(machine.volumeReads, 3);
}

TEST(HardwareSampler, AllVolumesAreReadAtOnceWhenFirstWanted)
{
    FakeSystemReader machine;
    machine.rootVolume = {volume("/", true)};
    machine.allVolumes = {volume("/data", false), volume("/", true)};
    HardwareSampler sampler(machine);
    sampler.sample(t0, {}, std::nullopt);
    const auto all = sampler.sample(t0 + 10, SamplerDemand::allVolumes(), std::nullopt);
    ASSERT_TRUE(all.volumes);
    EXPECT_TRUE(all.volumesComplete);
    EXPECT_EQ(all.volumes->front().path, "/") << "the startup volume first";
    EXPECT_FALSE(sampler.sample(t0 + 20, SamplerDemand::allVolumes(), std::nullopt).volumes);
}

TEST(HardwareSampler, PerCoreUsageNeedsTwoReadingsInARow)
{
    FakeSystemReader machine;
    HardwareSampler sampler(machine);
    const auto cpu = SamplerDemand::cpuDetail();
    const auto first = sampler.sample(t0, cpu, std::nullopt);
    ASSERT_TRUE(first.cpuDetail);
    EXPECT_EQ(first.cpuDetail->perCore, std::nullopt);
    EXPECT_EQ(first.cpuDetail->topology.kinds.size(), 2u);
    EXPECT_EQ(first.cpuDetail->load, (LoadAverage{1, 2, 3}));
    EXPECT_EQ(first.cpuDetail->bootTime, Date::fromTimeIntervalSince1970(1000));
    machine.cores = std::vector<HostCPUTicks>{{2, 1, 2, 1}, {2, 2, 4, 2}};
    EXPECT_EQ(sampler.sample(t0 + 1, cpu, std::nullopt).cpuDetail->perCore, (std::vector<double>{0.5, 0.0}));

    sampler.sample(t0 + 2, {}, std::nullopt);
    EXPECT_EQ(sampler.sample(t0 + 3, cpu, std::nullopt).cpuDetail->perCore, std::nullopt)
        << "a pause in the demand starts over";
    machine.cores = std::vector<HostCPUTicks>{{3, 1, 2, 1}};
    EXPECT_EQ(sampler.sample(t0 + 4, cpu, std::nullopt).cpuDetail->perCore, std::nullopt) << "the core count changed";
}

TEST(HardwareSampler, SensorsAndBatteryOnlyWhenWanted)
{
    FakeSystemReader machine;
    HardwareSampler sampler(machine);
    const auto both = SamplerDemand::sensors().unionWith(SamplerDemand::battery());
    EXPECT_FALSE(sampler.sample(t0, both, std::nullopt).battery) << "no power status: no battery read";
    EXPECT_EQ(machine.batteryReads, 0);
    PowerStatus power;
    power.percent = 50;
    const auto withPower = sampler.sample(t0 + 1, both, power);
    EXPECT_TRUE(withPower.battery);
    EXPECT_TRUE(withPower.sensors);
    EXPECT_EQ(machine.sensorReads, 2);
}

}  // namespace
}  // namespace zentrol

// The machine-wide readings, on a fixture machine and on this one.
#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "core/system/PowerStatus.h"
#include "platform/linux/NetworkDeviceReader.h"
#include "zentrol/platform/SystemReader.h"
#include "platform/linux/LinuxSystemReader.h"

namespace zentrol {
namespace {

const std::string laptop = test::fixturePath("system/laptop-hybrid-cpu-with-virtual-devices");

LinuxSystemReader systemReaderFixture() { return LinuxSystemReader({laptop + "/proc", laptop + "/sys", laptop + "/dev"}); }

TEST(LinuxSystemReader, CPUMemoryAndPressure)
{
    auto reader = systemReaderFixture();
    EXPECT_EQ(reader.hostCPUTicks(), (HostCPUTicks{1000, 300 + 10 + 20 + 5, 8000 + 50, 100}));
    EXPECT_EQ(reader.physicalMemory(), 16'000'000ull * 1024);
    const auto memory = reader.memory(4096, reader.physicalMemory());
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->totalBytes, 16'000'000ull * 1024);
    EXPECT_EQ(memory->free, 2'000'000ull * 1024 / 4096);
    EXPECT_EQ(reader.memoryPressure(), MemoryPressure::warning) << "some avg10 12.5";
    const auto swap = reader.swap();
    ASSERT_TRUE(swap);
    EXPECT_EQ(swap->totalBytes, 8'000'000ull * 1024);
    EXPECT_EQ(swap->usedBytes, 1'000'000ull * 1024);
    EXPECT_TRUE(swap->isEncrypted) << "the swap partition is on dm-crypt";
}

TEST(LinuxSystemReader, PhysicalInterfacesOnly)
{
    const auto counters = systemReaderFixture().interfaceCounters();
    EXPECT_EQ(counters, (DeviceCounterMap{{"enp3s0", {1000, 2000}}, {"wlp2s0", {30000, 4000}}}))
        << "no loopback, docker, veth, bridge or tun";
    EXPECT_EQ(NetworkDeviceReader::byteCounters(laptop + "/sys", NetworkInterfaces::Profile::macOSProfile()).size(), 0u)
        << "no en-named interface here";
}

TEST(LinuxSystemReader, WholePhysicalDisksOnly)
{
    const auto counters = systemReaderFixture().blockStorageCounters();
    EXPECT_EQ(counters, (DeviceCounterMap{{"nvme0n1", {20000 * 512, 40000 * 512}}, {"sda", {1000 * 512, 3000 * 512}}}))
        << "no partitions, loop, device-mapper or zram";
    for (const char* name : {"loop3", "zram0", "ram1", "dm-2", "md127", "nbd0"})
        EXPECT_EQ(LinuxSystemReader::diskInterconnect(name), "Virtual Interface") << name;
    EXPECT_EQ(LinuxSystemReader::diskInterconnect("nvme0n1"), std::nullopt);
    EXPECT_TRUE(LinuxSystemReader::parseDiskStats(" 8 0 sda 1 2 3\n", [](auto) { return true; }).empty())
        << "a short line is skipped";
}

TEST(LinuxSystemReader, GPUThermalAndPower)
{
    auto reader = systemReaderFixture();
    EXPECT_EQ(reader.gpuUtilization(), 0.7) << "the busiest card";
    EXPECT_EQ(reader.thermalState(), ThermalLevel::fair) << "88 °C is within 10 °C of a passive trip";
    const auto power = reader.powerSources();
    ASSERT_TRUE(power.powerSource && power.battery);
    EXPECT_EQ(PowerStatus::from(&*power.powerSource, &*power.battery)->percent, 64);
    const auto details = reader.batteryDetails(false);
    ASSERT_TRUE(details);
    EXPECT_EQ(details->cycleCount, 123);
    EXPECT_EQ(details->timeRemaining, BatteryTimeRemaining::untilEmpty(4 * 3600)) << "32 Wh at 8 W";

    LinuxSystemReader bare({laptop + "/proc", "/no/sys", "/no/dev"});
    EXPECT_EQ(bare.gpuUtilization(), std::nullopt);
    EXPECT_EQ(bare.thermalState(), ThermalLevel::nominal);
    EXPECT_TRUE(bare.powerSources().isEmpty());
    EXPECT_EQ(bare.batteryDetails(false), std::nullopt);
}

TEST(LinuxSystemReader, CoresLoadBootAndVolumes)
{
    auto reader = systemReaderFixture();
    const auto cores = reader.perCoreTicks();
    ASSERT_TRUE(cores);
    ASSERT_EQ(cores->size(), 8u);
    EXPECT_EQ((*cores)[3].user, 103u);
    const auto topology = reader.coreTopology(8);
    EXPECT_EQ(topology.performanceCount(), 4);
    EXPECT_EQ(topology.efficiencyCount(), 4);
    EXPECT_EQ(reader.loadAverage(), (LoadAverage{1.25, 0.75, 0.5}));
    EXPECT_EQ(reader.bootTime(), Date::fromTimeIntervalSince1970(1'700'000'000));

    const auto root = reader.volumes(false);
    ASSERT_EQ(root.size(), 1u) << "the startup volume alone";
    EXPECT_TRUE(root[0].isRoot);
    EXPECT_EQ(root[0].name, "Linux Root") << "its label";
    EXPECT_EQ(root[0].fileSystem, "ext4");
    EXPECT_TRUE(root[0].isInternal);
    EXPECT_FALSE(root[0].isRemovable);
    EXPECT_GT(root[0].totalBytes, 0u);
    const auto all = reader.volumes(true);
    ASSERT_EQ(all.size(), 2u) << "the EFI partition too; proc and tmpfs are no volumes";
    EXPECT_EQ(all[1].name, "EFI");
    EXPECT_FALSE(all[1].isRoot);
}

// Each reading once against this machine: present where every Linux has it.
TEST(LinuxSystemReaderLive, ThisMachine)
{
    LinuxSystemReader reader;
    EXPECT_GT(reader.pageSize(), 0u);
    EXPECT_GT(reader.physicalMemory(), 0u);
    EXPECT_TRUE(reader.hostCPUTicks());
    EXPECT_TRUE(reader.memory(reader.pageSize(), reader.physicalMemory()));
    (void)reader.memoryPressure();
    for (const auto& [name, counters] : reader.interfaceCounters()) EXPECT_NE(name, "lo");
    for (const auto& [name, counters] : reader.blockStorageCounters())
        EXPECT_FALSE(name.starts_with("loop") || name.starts_with("zram") || name.starts_with("dm-")) << name;
    if (const auto gpu = reader.gpuUtilization()) {
        EXPECT_TRUE(*gpu >= 0 && *gpu <= 1);
    }
    (void)reader.thermalState();
    (void)reader.powerSources();
    const auto cores = reader.perCoreTicks();
    ASSERT_TRUE(cores);
    EXPECT_EQ(reader.coreTopology(static_cast<int64_t>(cores->size())).kinds.size(), cores->size());
    EXPECT_TRUE(reader.loadAverage());
    EXPECT_TRUE(reader.bootTime());
    EXPECT_TRUE(reader.swap());
    const auto volumes = reader.volumes(false);
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].path, "/");
    (void)reader.sensors();
}

}  // namespace
}  // namespace zentrol

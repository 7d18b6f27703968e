// The one-shot snapshot and its health diagnosis.
#include <gtest/gtest.h>

#include "tests/services/SamplingFakes.h"
#include "services/IntentSnapshot.h"

namespace zentrol {
namespace {

ProcessRow intentSnapshotRow(int32_t pid, std::string name, double cpu, uint64_t memory, double diskRate, double energy)
{
    ProcessRow r;
    r.sample.pid = pid;
    r.sample.name = std::move(name);
    r.sample.path = "/usr/bin/" + r.sample.name;
    r.sample.footprintBytes = memory;
    r.cpuPercent = cpu;
    r.ioRates = ProcessIORates{diskRate, 0, 0, 0};
    r.energyImpact = energy;
    return r;
}

TEST(IntentSnapshot, WithoutProcessesNoAppIsNamed)
{
    MonitorSnapshot snapshot;
    snapshot.date = Date::fromTimeIntervalSince1970(1'700'000'000);
    snapshot.system.cpu = HostCPUUsage{0.7, 0.6};
    snapshot.system.disk = Throughput{10, 20};
    snapshot.system.hardware.swap = SwapUsage(100, 40, false);
    snapshot.system.hardware.volumes = std::vector<VolumeInfo>{};
    const auto health = healthSnapshot(snapshot);
    EXPECT_EQ(health.date, snapshot.date);
    EXPECT_EQ(health.cpu, 1.0) << "user plus system, capped";
    EXPECT_EQ(health.swapUsedBytes, 40u);
    EXPECT_EQ(health.diskRead, 10);
    EXPECT_EQ(health.diskWrite, 20);
    EXPECT_EQ(health.memoryUsed, std::nullopt);
    EXPECT_EQ(health.startupVolume, std::nullopt) << "no root volume";
    EXPECT_FALSE(health.topCPU || health.topMemory || health.topDisk || health.topEnergy);
}

TEST(IntentSnapshot, TheBusiestAppsAndTheStartupVolume)
{
    MonitorSnapshot snapshot;
    snapshot.includesProcesses = true;
    snapshot.rows = {intentSnapshotRow(10, "python3", 250, 100, 5, 260), intentSnapshotRow(11, "postgres", 5, 900, 50, 6)};
    snapshot.system.cpu = HostCPUUsage{0.8, 0.1};
    constexpr uint64_t tb = 1'000'000'000'000;
    const VolumeInfo root("/", "Root", "ext4", tb, tb / 2, std::nullopt, true, true, false, false, true);
    const VolumeInfo data("/data", "Data", "ext4", tb, tb / 2, std::nullopt, true, true, false, false, false);
    snapshot.system.hardware.volumes = std::vector{data, root};
    const auto health = healthSnapshot(snapshot);
    EXPECT_EQ(health.startupVolume, root);
    EXPECT_EQ(health.topCPU->name, "python3");
    EXPECT_EQ(health.topMemory->name, "postgres");
    EXPECT_EQ(health.topDisk->name, "postgres");
    EXPECT_EQ(health.topEnergy->name, "python3");
    const auto diagnosis = healthDiagnosis(snapshot);
    EXPECT_EQ(diagnosis.condition, HealthCondition::cpuBusy) << diagnosis.sentence;
    ASSERT_TRUE(diagnosis.focusApp);
    EXPECT_EQ(diagnosis.focusApp->name, "python3");
}

TEST(IntentSnapshot, AStoppedWaitStillTakesTheSecondPass)
{
    test::FakeProcessReader processes;
    processes.processes.resize(1);
    processes.processes[0].kernelName = "tool";
    processes.processes[0].sample.pid = 40;
    processes.processes[0].sample.cpuTimeNs = 0;
    test::FakeSystemReader system;
    SamplerDemandBoard demands;
    SamplingEngine engine(processes, system, SystemClock::shared(), {}, demands);
    std::stop_source stop;
    stop.request_stop();
    const auto snapshot = freshIntentSnapshot(engine, stop.get_token());
    EXPECT_TRUE(snapshot.includesProcesses);
    EXPECT_EQ(snapshot.readings, HostReadings::all());
    ASSERT_EQ(snapshot.rows.size(), 1u);
    EXPECT_TRUE(snapshot.system.cpu) << "only a second pass has a CPU share";
}

TEST(IntentSnapshotLive, OneSecondOfThisMachine)
{
    const auto snapshot = freshIntentSnapshot();
    EXPECT_TRUE(snapshot.includesProcesses);
    EXPECT_FALSE(snapshot.rows.empty());
    EXPECT_TRUE(snapshot.system.cpu) << "the second pass has rates";
    EXPECT_FALSE(healthDiagnosis(snapshot).sentence.empty());
}

}  // namespace
}  // namespace zentrol

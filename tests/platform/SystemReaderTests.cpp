// The machine-wide readings, on a fixture machine and on this one.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "tests/support/TestSupport.h"
#include "core/system/PowerStatus.h"
#include "platform/linux/NetworkDeviceReader.h"
#include "zentrol/platform/SystemReader.h"
#include "platform/linux/LinuxMountInfo.h"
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

namespace fs = std::filesystem;

// The laptop's tree in a folder of its own, to change between readings of
// one reader. Files are rewritten where they are, as the kernel's change
// under a descriptor kept on them.
class ChangingLaptop {
public:
    ChangingLaptop()
    {
        fs::copy(laptop, dir_.path(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    LinuxSystemReader reader() const { return LinuxSystemReader({path("proc"), path("sys"), path("dev")}); }
    std::string path(const std::string& relative) const { return dir_.file(relative); }
    void write(const std::string& relative, const std::string& bytes) const { test::writeFile(path(relative), bytes); }
    void edit(const std::string& relative, const std::string& from, const std::string& to) const
    {
        std::string text = test::readFile(path(relative));
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        write(relative, text.replace(at, from.size(), to));
    }
    // A new folder in the place of `relative`: another device that took the
    // name of a gone one. Made before the old one goes, so it has an inode
    // of its own.
    void replaceFolder(const std::string& relative, const std::function<void(const std::string&)>& fill) const
    {
        const std::string fresh = path(relative) + ".new";
        fill(fresh);
        fs::remove_all(path(relative));
        fs::rename(fresh, path(relative));
    }

private:
    test::TempDir dir_;
};

TEST(LinuxSystemReaderKept, ARepeatedReadingShowsTheFilesAsTheyAreNow)
{
    ChangingLaptop machine;
    auto reader = machine.reader();
    const uint64_t total = reader.physicalMemory();
    ASSERT_EQ(reader.memory(4096, total)->free, 2'000'000ull * 1024 / 4096);
    ASSERT_TRUE(reader.swap()->isEncrypted);
    ASSERT_EQ(reader.memoryPressure(), MemoryPressure::warning);
    ASSERT_EQ(reader.hostCPUTicks()->user, 1000u);
    ASSERT_EQ(reader.blockStorageCounters().size(), 2u);

    machine.edit("proc/meminfo", "MemFree:         2000000 kB", "MemFree:         1000000 kB");
    machine.edit("proc/meminfo", "SwapFree:        7000000 kB", "SwapFree:        6000000 kB");
    machine.write("proc/swaps", "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n");
    machine.write("proc/pressure/memory", "some avg10=0.00 avg60=0.00 avg300=0.00 total=0\n");
    machine.edit("proc/stat", "cpu  1000 ", "cpu  2500 ");
    machine.edit("proc/diskstats", "sda 100 0 1000 10 50 0 3000", "sda 100 0 1500 10 50 0 3500");
    machine.write("proc/diskstats", test::readFile(machine.path("proc/diskstats")) +
                                        "   8      16 sdb 1 0 8 1 1 0 16 1 0 1 1 0 0 0 0 0 0\n");
    fs::create_directories(machine.path("sys/block/sdb"));
    fs::remove_all(machine.path("sys/block/nvme0n1"));

    EXPECT_EQ(reader.memory(4096, total)->free, 1'000'000ull * 1024 / 4096);
    const auto swap = reader.swap();
    ASSERT_TRUE(swap);
    EXPECT_EQ(swap->usedBytes, 2'000'000ull * 1024);
    EXPECT_FALSE(swap->isEncrypted) << "no swap area listed now";
    EXPECT_EQ(reader.memoryPressure(), MemoryPressure::normal);
    EXPECT_EQ(reader.hostCPUTicks()->user, 2500u);
    EXPECT_EQ(reader.perCoreTicks()->size(), 8u);
    EXPECT_EQ(reader.blockStorageCounters(),
              (DeviceCounterMap{{"sda", {1500 * 512, 3500 * 512}}, {"sdb", {8 * 512, 16 * 512}}}))
        << "a disk gone from /sys/block no longer counts, a new one does";
}

// An Ethernet interface's files in `folder`, backed by a device or not.
void writeInterface(const std::string& folder, bool hasDevice, uint64_t rx, uint64_t tx)
{
    test::writeFile(folder + "/type", "1\n");
    test::writeFile(folder + "/flags", "0x1003\n");
    if (hasDevice) fs::create_directories(folder + "/device");
    test::writeFile(folder + "/statistics/rx_bytes", std::to_string(rx) + "\n");
    test::writeFile(folder + "/statistics/tx_bytes", std::to_string(tx) + "\n");
}

TEST(LinuxSystemReaderKept, DevicesThatComeAndGoAreFollowed)
{
    ChangingLaptop machine;
    auto reader = machine.reader();
    ASSERT_EQ(reader.interfaceCounters(), (DeviceCounterMap{{"enp3s0", {1000, 2000}}, {"wlp2s0", {30000, 4000}}}));
    ASSERT_EQ(reader.thermalState(), ThermalLevel::fair);
    ASSERT_EQ(reader.gpuUtilization(), 0.7);

    const std::string net = "sys/class/net/";
    machine.write(net + "enp3s0/statistics/rx_bytes", "5000\n");
    fs::remove_all(machine.path(net + "wlp2s0"));
    machine.replaceFolder(net + "veth9f3a", [](const std::string& folder) { writeInterface(folder, true, 7, 8); });
    writeInterface(machine.path(net + "enp5s0"), true, 9, 10);
    EXPECT_EQ(reader.interfaceCounters(),
              (DeviceCounterMap{{"enp3s0", {5000, 2000}}, {"enp5s0", {9, 10}}, {"veth9f3a", {7, 8}}}))
        << "a device-backed interface under a virtual one's name counts";
    machine.replaceFolder(net + "enp3s0", [](const std::string& folder) { writeInterface(folder, false, 1, 2); });
    EXPECT_EQ(reader.interfaceCounters(), (DeviceCounterMap{{"enp5s0", {9, 10}}, {"veth9f3a", {7, 8}}}))
        << "a virtual interface under a counted one's name doesn't";

    const std::string thermal = "sys/class/thermal/";
    machine.write(thermal + "thermal_zone1/temp", "96000\n");
    EXPECT_EQ(reader.thermalState(), ThermalLevel::serious) << "96 °C is past the passive trip at 95 °C";
    machine.write(thermal + "thermal_zone1/trip_point_0_temp", "120000\n");
    EXPECT_EQ(reader.thermalState(), ThermalLevel::nominal) << "the trip moved up";
    machine.replaceFolder(thermal + "thermal_zone1", [](const std::string& folder) {
        test::writeFile(folder + "/temp", "50000\n");
        test::writeFile(folder + "/trip_point_0_type", "critical\n");
        test::writeFile(folder + "/trip_point_0_temp", "40000\n");
    });
    EXPECT_EQ(reader.thermalState(), ThermalLevel::critical) << "a new zone under the name, with trips of its own";
    fs::remove_all(machine.path(thermal + "thermal_zone1"));
    EXPECT_EQ(reader.thermalState(), ThermalLevel::nominal) << "zone0 alone, at 45 °C";

    const std::string drm = "sys/class/drm/";
    machine.write(drm + "card1/device/gpu_busy_percent", "10\n");
    EXPECT_EQ(reader.gpuUtilization(), 0.2) << "card0 is the busiest now";
    fs::create_directories(machine.path(drm + "card2/device"));
    EXPECT_EQ(reader.gpuUtilization(), 0.2) << "card2 has no busy percentage";
    machine.write(drm + "card2/device/gpu_busy_percent", "90\n");
    fs::remove_all(machine.path(drm + "card1"));
    EXPECT_EQ(reader.gpuUtilization(), 0.9) << "with the cards changed, card2 is asked again";
    fs::remove_all(machine.path("sys/class/drm"));
    EXPECT_EQ(reader.gpuUtilization(), std::nullopt);
}

// Counters read through one reader twice lie between those of fresh readers
// made just before and just after, over the same devices.
TEST(LinuxSystemReaderLive, RepeatedReadingsAgreeWithFreshReaders)
{
    const auto between = [](const DeviceCounterMap& before, const DeviceCounterMap& kept,
                            const DeviceCounterMap& after) {
        if (before.size() != kept.size() || kept.size() != after.size()) return false;
        for (const auto& [name, counters] : kept) {
            const auto low = before.find(name);
            const auto high = after.find(name);
            if (low == before.end() || high == after.end()) return false;
            if (counters.inBytes < low->second.inBytes || counters.inBytes > high->second.inBytes) return false;
            if (counters.outBytes < low->second.outBytes || counters.outBytes > high->second.outBytes) return false;
        }
        return true;
    };
    LinuxSystemReader reader;
    const uint64_t page = reader.pageSize();
    const uint64_t total = reader.physicalMemory();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto ticksBefore = LinuxSystemReader().hostCPUTicks();
        const auto ticks = reader.hostCPUTicks();
        const auto ticksAfter = LinuxSystemReader().hostCPUTicks();
        ASSERT_TRUE(ticksBefore && ticks && ticksAfter);
        EXPECT_TRUE(ticksBefore->user <= ticks->user && ticks->user <= ticksAfter->user);
        EXPECT_TRUE(ticksBefore->idle <= ticks->idle && ticks->idle <= ticksAfter->idle);

        const auto netBefore = LinuxSystemReader().interfaceCounters();
        const auto net = reader.interfaceCounters();
        EXPECT_TRUE(between(netBefore, net, LinuxSystemReader().interfaceCounters()));
        const auto disksBefore = LinuxSystemReader().blockStorageCounters();
        const auto disks = reader.blockStorageCounters();
        EXPECT_TRUE(between(disksBefore, disks, LinuxSystemReader().blockStorageCounters()));

        const auto memory = reader.memory(page, total);
        ASSERT_TRUE(memory);
        EXPECT_EQ(memory->totalBytes, LinuxSystemReader().memory(page, total)->totalBytes);
        const auto swap = reader.swap();
        const auto freshSwap = LinuxSystemReader().swap();
        ASSERT_TRUE(swap && freshSwap);
        EXPECT_EQ(swap->totalBytes, freshSwap->totalBytes);
        EXPECT_EQ(swap->isEncrypted, freshSwap->isEncrypted);
        EXPECT_EQ(reader.perCoreTicks()->size(), LinuxSystemReader().perCoreTicks()->size());
        EXPECT_EQ(reader.gpuUtilization().has_value(), LinuxSystemReader().gpuUtilization().has_value());
        const ThermalLevel thermalBefore = LinuxSystemReader().thermalState();
        const ThermalLevel thermal = reader.thermalState();
        EXPECT_TRUE(thermal == thermalBefore || thermal == LinuxSystemReader().thermalState());
    }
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
    EXPECT_TRUE(volumes[0].isRoot);
    struct statvfs fs{};
    ASSERT_EQ(::statvfs("/", &fs), 0);
    EXPECT_EQ(volumes[0].totalBytes, static_cast<uint64_t>(fs.f_blocks) * (fs.f_frsize ? fs.f_frsize : fs.f_bsize));
    (void)reader.sensors();
}

// In a chroot "/" is a folder of a mount whose mount point lies outside the
// root, and mountinfo lists no mount at "/": the startup volume is still
// the file system that holds it. Read in a child that has chrooted into a
// folder with a /proc of its own, in a mount namespace of its own.
// The mount point of the mount, seen from here, whose file system holds
// `path`; none when that mount lies outside this process's root (the root
// of a chroot that is no mount point, and the folders on its file system).
std::optional<std::string> mountHolding(const std::string& path)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    const std::string device = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    std::ifstream in("/proc/self/mountinfo");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::optional<std::string> holding;
    for (const auto& mount : LinuxMountInfo::parse(text)) {
        const bool above = mount.mountPoint == "/" || path == mount.mountPoint || path.starts_with(mount.mountPoint + "/");
        if (mount.device == device && above && (!holding || mount.mountPoint.size() >= holding->size()))
            holding = mount.mountPoint;
    }
    return holding;
}

TEST(LinuxSystemReaderLive, InAChrootTheStartupVolumeIsTheFileSystemThatHoldsTheRoot)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: to chroot and to mount /proc in a mount namespace of its own";
    test::TempDir folder;
    ASSERT_TRUE(std::filesystem::create_directory(folder.file("proc")));
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(out[0]);
        const auto say = [&](const std::string& text) {
            (void)!::write(out[1], text.data(), text.size());
            ::_exit(0);
        };
        // What is mounted here stays in this namespace: every mount below
        // "/" made private, or, where "/" is no mount point (inside a
        // chroot), every mount below the one that holds the folder.
        if (::unshare(CLONE_NEWNS) != 0) say("no mount namespace");
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            const auto holding = mountHolding(folder.path());
            if (!holding) say("no mount of its own");
            if (::mount(nullptr, holding->c_str(), nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                say("no private mount for the folder");
        }
        if (::mount("proc", folder.file("proc").c_str(), "proc", 0, nullptr) != 0) say("no /proc");
        if (::chroot(folder.path().c_str()) != 0 || ::chdir("/") != 0) say("no chroot");
        std::string mountinfo;
        {
            std::ifstream in("/proc/self/mountinfo");
            for (std::string line; std::getline(in, line);)
                if (line.find(" / / ") != std::string::npos) mountinfo += line;
        }
        struct statvfs fs{};
        if (::statvfs("/", &fs) != 0) say("no statvfs");
        const uint64_t total = static_cast<uint64_t>(fs.f_blocks) * (fs.f_frsize ? fs.f_frsize : fs.f_bsize);
        LinuxSystemReader reader;
        std::string told = "mounted at /: " + mountinfo + "\n";
        for (const bool all : {false, true})
            for (const VolumeInfo& v : reader.volumes(all))
                if (v.isRoot)
                    told += std::string(all ? "all" : "startup") + " " + v.path + " " +
                            (v.totalBytes == total ? "whole" : std::to_string(v.totalBytes) + " of " + std::to_string(total)) +
                            "\n";
        say(told);
    }
    ::close(out[1]);
    std::string told;
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) told.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (told == "no mount of its own")
        GTEST_SKIP() << "in this chroot the temporary folder " << folder.path()
                     << " lies on the file system of its root, which is no mount point here: a mount in it would reach "
                        "the system outside the chroot";
    ASSERT_TRUE(told.starts_with("mounted at /: \n")) << told;
    EXPECT_EQ(told.substr(told.find('\n') + 1), "startup / whole\nall / whole\n");
}

}  // namespace
}  // namespace zentrol

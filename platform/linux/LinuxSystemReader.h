#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/linux/KeptFiles.h"
#include "platform/linux/LinuxMountInfo.h"
#include "platform/linux/NetworkDeviceReader.h"
#include "platform/linux/ThermalZone.h"
#include "zentrol/platform/SystemReader.h"

namespace zentrol {

// This machine through /proc, /sys and /dev (roots that tests point at a
// fixture tree): /proc/stat, /proc/meminfo and /proc/pressure/memory,
// /sys/class/net statistics of the physical interfaces, /proc/diskstats of
// whole physical disks, drm's gpu_busy_percent, the thermal zones against
// their trip points, /sys/class/power_supply, /proc/loadavg, the boot time,
// /proc/swaps and mountinfo with statvfs, and hwmon temperatures.
//
// The files and folders read at every tick are kept open and read again
// from their start. A thermal zone's trip points are found when the zone is
// first listed, and a graphics card without a busy percentage is not asked
// again until the cards change. For one thread at a time.
class LinuxSystemReader final : public SystemReader {
public:
    struct Roots {
        std::string proc = "/proc";
        std::string sys = "/sys";
        std::string dev = "/dev";
    };

    LinuxSystemReader();
    explicit LinuxSystemReader(Roots roots);

    uint64_t pageSize() override;
    uint64_t physicalMemory() override;
    std::optional<HostCPUTicks> hostCPUTicks() override;
    std::optional<MemorySnapshot> memory(uint64_t pageSize, uint64_t totalBytes) override;
    MemoryPressure memoryPressure() override;
    DeviceCounterMap interfaceCounters() override;
    DeviceCounterMap blockStorageCounters() override;
    std::optional<double> gpuUtilization() override;
    ThermalLevel thermalState() override;
    PowerSourceReading powerSources() override;
    std::optional<std::vector<HostCPUTicks>> perCoreTicks() override;
    CoreTopology coreTopology(int64_t coreCount) override;
    std::optional<LoadAverage> loadAverage() override;
    std::optional<Date> bootTime() override;
    std::optional<SwapUsage> swap() override;
    std::vector<VolumeInfo> volumes(bool all) override;
    SensorSnapshot sensors() override;
    std::optional<BatteryDetails> batteryDetails(bool isCharging) override;

    // /proc/diskstats as read and written bytes (sectors of 512 bytes) of
    // the devices `isWholeDisk` accepts, without the virtual ones (loop,
    // zram, ram, dm, md, nbd), which the disk rule takes for virtual
    // interfaces. Partitions are no whole disks, so nothing counts twice.
    static DeviceCounterMap parseDiskStats(std::string_view diskstats,
                                           const std::function<bool(std::string_view device)>& isWholeDisk);
    // What the disk rule sees as a device's interconnect: "Virtual Interface"
    // for the kernel's virtual block devices, else nothing.
    static std::optional<std::string> diskInterconnect(std::string_view device);

private:
    struct KeptTrip {
        std::string type;  // fixed when the zone is made
        KeptFile temp;
    };
    struct KeptZone {
        uint64_t inode = 0;
        uint64_t listed = 0;  // the last listing that showed it
        KeptFile temp;
        std::vector<KeptTrip> trips;
        bool tripsKnown = false;
    };
    struct KeptCard {
        uint64_t inode = 0;
        KeptFile busy;
        bool missing = false;  // the card has no busy percentage
    };

    std::optional<std::string> readText(const std::string& path);
    // The file into buffer_; none when it can't be read.
    std::optional<std::string_view> readKept(KeptFile& file);
    bool isEncryptedSwap(std::string_view swaps);
    // The zone's trips through the files kept for them; false when one
    // can't be read that way.
    bool readKeptTrips(KeptZone& zone, std::vector<ThermalZone::TripPoint>& trips);
    void findTrips(const std::string& zoneFolder, KeptZone& zone, std::vector<ThermalZone::TripPoint>& trips);
    // Whether the listed cards are others than those kept.
    bool cardsChanged() const;

    Roots roots_;
    std::string buffer_;
    std::string swapsText_;
    KeptFile meminfo_;
    KeptFile stat_;
    KeptFile pressure_;
    KeptFile diskstats_;
    KeptFile swaps_;
    KeptFolder blockFolder_;
    KeptFolder thermalFolder_;
    KeptFolder drmFolder_;
    std::vector<KeptFolder::Entry> entries_;
    std::vector<KeptFolder::Entry> blockDevices_;
    std::unordered_map<std::string, KeptZone> zones_;
    uint64_t thermalListings_ = 0;
    std::unordered_map<std::string, KeptCard> cards_;
    NetworkCounterReader network_;
};

}  // namespace zentrol

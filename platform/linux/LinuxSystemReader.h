#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zentrol/platform/SystemReader.h"

namespace zentrol {

// This machine through /proc, /sys and /dev (roots that tests point at a
// fixture tree): /proc/stat, /proc/meminfo and /proc/pressure/memory,
// /sys/class/net statistics of the physical interfaces, /proc/diskstats of
// whole physical disks, drm's gpu_busy_percent, the thermal zones against
// their trip points, /sys/class/power_supply, /proc/loadavg, the boot time,
// /proc/swaps and mountinfo with statvfs, and hwmon temperatures.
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
    std::optional<std::string> readText(const std::string& path);
    bool isEncryptedSwap(std::string_view swaps);

    Roots roots_;
    std::string buffer_;
};

}  // namespace zentrol

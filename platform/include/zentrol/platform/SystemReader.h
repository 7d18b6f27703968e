#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/common/Date.h"
#include "core/common/PlistValue.h"
#include "core/process/ThroughputCalculator.h"
#include "core/system/BatteryDetails.h"
#include "core/system/CPUDetail.h"
#include "core/system/HostCPUUsage.h"
#include "core/system/MemoryPressure.h"
#include "core/system/MemorySnapshot.h"
#include "core/system/SensorSnapshot.h"
#include "core/system/SwapUsage.h"
#include "core/system/ThermalLevel.h"
#include "core/system/VolumeInfo.h"

namespace zentrol {

using DeviceCounterMap = std::unordered_map<std::string, DeviceByteCounters>;

// The internal battery as the power rules read it: its power-source
// description and its registry properties, each absent when unknown.
struct PowerSourceReading {
    std::optional<PlistValue::Dictionary> powerSource;
    std::optional<PlistValue::Dictionary> battery;

    bool isEmpty() const { return !powerSource && !battery; }
};

// The machine-wide readings of a sampling pass and of the hardware sampler.
// A reading that fails is absent (memory pressure: normal; thermal state:
// nominal); nothing throws. Blocking; one caller at a time.
class SystemReader {
public:
    virtual ~SystemReader() = default;

    virtual uint64_t pageSize() = 0;
    virtual uint64_t physicalMemory() = 0;
    virtual std::optional<HostCPUTicks> hostCPUTicks() = 0;
    virtual std::optional<MemorySnapshot> memory(uint64_t pageSize, uint64_t totalBytes) = 0;
    virtual MemoryPressure memoryPressure() = 0;
    // Cumulative bytes of the counted network interfaces and disks, by device.
    virtual DeviceCounterMap interfaceCounters() = 0;
    virtual DeviceCounterMap blockStorageCounters() = 0;
    // The busiest graphics processor, 0…1.
    virtual std::optional<double> gpuUtilization() = 0;
    virtual ThermalLevel thermalState() = 0;
    virtual PowerSourceReading powerSources() = 0;

    virtual std::optional<std::vector<HostCPUTicks>> perCoreTicks() = 0;
    virtual CoreTopology coreTopology(int64_t coreCount) = 0;
    virtual std::optional<LoadAverage> loadAverage() = 0;
    virtual std::optional<Date> bootTime() = 0;
    virtual std::optional<SwapUsage> swap() = 0;
    // The startup volume "/" alone, or every mounted volume.
    virtual std::vector<VolumeInfo> volumes(bool all) = 0;
    virtual SensorSnapshot sensors() = 0;
    virtual std::optional<BatteryDetails> batteryDetails(bool isCharging) = 0;
};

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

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

}  // namespace zentrol

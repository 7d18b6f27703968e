#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/common/Date.h"
#include "core/history/TimelineOffender.h"
#include "core/history/TimelineSample.h"
#include "core/process/ProcessRow.h"
#include "core/system/MemoryPressure.h"
#include "core/system/PowerStatus.h"
#include "core/system/ThermalLevel.h"
#include "core/system/VolumeInfo.h"

namespace zentrol {

// One app a health sentence can name.
struct HealthApp {
    std::string name;
    std::optional<int32_t> rowID;  // pid of the live row; absent for apps from the history
    std::optional<double> cpuPercent;  // 100 = one core
    std::optional<uint64_t> memoryBytes;
    std::optional<double> diskReadRate;  // bytes per second
    std::optional<double> diskWriteRate;

    // Footprint, else resident memory; disk rates only when the row has I/O rates.
    static HealthApp fromRow(const ProcessRow& row);
    static HealthApp fromOffender(const TimelineOffender& offender);

    friend bool operator==(const HealthApp&, const HealthApp&) = default;
};

// The readings of the whole machine that the diagnosis looks at.
struct HealthSnapshot {
    Date date;
    std::optional<double> cpu;  // busy fraction 0…1
    ThermalLevel thermal = ThermalLevel::nominal;
    MemoryPressure pressure = MemoryPressure::normal;
    std::optional<double> memoryUsed;  // fraction 0…1
    std::optional<uint64_t> swapUsedBytes;
    std::optional<double> diskRead;  // bytes per second
    std::optional<double> diskWrite;
    std::optional<PowerStatus> power;  // absent without a battery
    std::optional<VolumeInfo> startupVolume;
    std::optional<HealthApp> topCPU;
    std::optional<HealthApp> topMemory;
    std::optional<HealthApp> topDisk;  // read plus write
    std::optional<HealthApp> topEnergy;

    // A recorded moment: the history keeps no swap, volume, battery charge or
    // energy figure, so those stay absent (the top CPU app stands in for energy).
    static HealthSnapshot fromTimeline(const TimelineSample& sample, const TimelineOffenderSnapshot* offenders);

    friend bool operator==(const HealthSnapshot&, const HealthSnapshot&) = default;
};

}  // namespace zentrol

#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/common/Date.h"
#include "core/process/ProcessRow.h"
#include "core/status/SamplingSchedule.h"
#include "core/process/ThroughputCalculator.h"
#include "core/system/HostCPUUsage.h"
#include "core/system/MemoryPressure.h"
#include "core/system/MemorySnapshot.h"
#include "core/system/PowerStatus.h"
#include "core/system/ThermalLevel.h"
#include "services/HardwareSampler.h"

namespace zentrol {

// The machine-wide part of one sampling pass. A reading that failed, was
// not asked for or has no rate yet is absent; a rate is always finite.
struct SystemSnapshot {
    std::optional<HostCPUUsage> cpu;  // since the engine's previous reading
    std::optional<MemorySnapshot> memory;
    MemoryPressure pressure = MemoryPressure::normal;
    std::optional<Throughput> network;  // bytes per second in and out
    std::optional<Throughput> disk;     // in: read, out: written
    std::optional<double> gpu;          // the busiest graphics processor, 0…1
    ThermalLevel thermal = ThermalLevel::nominal;
    std::optional<PowerStatus> power;
    HardwareSnapshot hardware;
};

// What one sampling pass produces. A plain value, handed from the engine's
// thread to the caller by copy.
struct MonitorSnapshot {
    Date date;                       // taken before anything was read
    std::vector<ProcessRow> rows;    // in the kernel's process order; empty without processes
    bool includesProcesses = false;
    SystemSnapshot system;
    int64_t restrictedCount = 0;     // rows still without counters after the helper was asked
    HostReadings readings;           // as asked for, even where a reading failed
};

}  // namespace zentrol

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/common/Date.h"
#include "core/process/ThroughputCalculator.h"
#include "core/health/HealthDiagnosis.h"
#include "core/system/MemoryPressure.h"
#include "core/system/MemorySnapshot.h"
#include "core/system/ThermalLevel.h"
#include "core/system/VolumeInfo.h"
#include "core/widget/ZentrolWidgetSnapshot.h"

namespace zentrol {

// One tick's readings, as the widget writer hands them over.
struct WidgetInputs {
    struct App {
        std::string name;
        double cpuPercent = 0;  // 100 = one core
    };

    Date date;
    std::optional<double> cpu;  // whole machine, 0–1
    std::optional<std::string> coreSummary;
    std::optional<MemorySnapshot> memory;
    MemoryPressure pressure = MemoryPressure::normal;
    std::optional<VolumeInfo> startupVolume;
    std::optional<Throughput> network;  // bytes per second
    std::optional<double> gpu;  // 0–1
    ThermalLevel thermal = ThermalLevel::nominal;
    HealthDiagnosis health;
    std::vector<App> topApps;  // busiest first
};

// The widget's snapshot from one tick: every text, level and fill it shows.
struct WidgetSnapshotBuilder {
    static constexpr size_t maxNameCharacters = 40;

    // Metrics CPU, MEM, DISK, NET, GPU when their reading is there, TEMP always.
    static ZentrolWidgetSnapshot build(const WidgetInputs& inputs, const std::vector<double>& cpuHistory);
    // "12.3 GB" from 1 GiB up (always a full stop), the byte formatter below.
    static std::string gigabytesText(uint64_t bytes);
    // "16 GB" from 1 GiB up, the byte formatter below.
    static std::string wholeGigabytesText(uint64_t bytes);
};

}  // namespace zentrol

#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include "core/process/ProcessSample.h"

namespace zentrol {

// Per-second disk and wake-up rates of one process.
struct ProcessIORates {
    double diskReadBytesPerSec = 0;
    double diskWriteBytesPerSec = 0;
    double idleWakeupsPerSec = 0;
    double interruptWakeupsPerSec = 0;

    double wakeupsPerSec() const { return idleWakeupsPerSec + interruptWakeupsPerSec; }

    friend bool operator==(const ProcessIORates&, const ProcessIORates&) = default;
};

template <class T>
using PidMap = std::unordered_map<int32_t, T>;

// A unitless energy score on the CPU-percentage scale: computing scores its
// CPU percentage, wake-ups add to it.
struct EnergyEstimator {
    static constexpr double idleWakeupWeight = 0.02;
    static constexpr double interruptWakeupWeight = 0.01;

    static std::optional<double> estimate(std::optional<double> cpuPercent, const std::optional<ProcessIORates>& rates);
};

// A sample with the figures that need two readings: CPU, rates and energy.
struct ProcessRow {
    ProcessSample sample;
    std::optional<double> cpuPercent;
    std::optional<ProcessIORates> ioRates;
    std::optional<double> energyImpact;

    int32_t id() const { return sample.pid; }

    std::optional<uint64_t> memoryBytes() const
    {
        if (sample.footprintBytes) return sample.footprintBytes;
        return sample.residentBytes;
    }
    std::optional<double> diskReadRate() const
    {
        return ioRates ? std::optional<double>(ioRates->diskReadBytesPerSec) : std::nullopt;
    }
    std::optional<double> diskWriteRate() const
    {
        return ioRates ? std::optional<double>(ioRates->diskWriteBytesPerSec) : std::nullopt;
    }

    // Every row gets a number to order by: a missing reading sorts below every
    // present one, except memory, which falls back to 0.
    double cpuSortValue() const { return cpuPercent.value_or(-1); }
    uint64_t memorySortValue() const { return memoryBytes().value_or(0); }
    int64_t threadsSortValue() const { return sample.threads.value_or(-1); }
    double diskReadSortValue() const { return ioRates ? ioRates->diskReadBytesPerSec : -1; }
    double diskWriteSortValue() const { return ioRates ? ioRates->diskWriteBytesPerSec : -1; }
    double energySortValue() const { return energyImpact.value_or(-1); }

    // One row per sample, in sample order; map entries without a sample are ignored.
    static std::vector<ProcessRow> rows(const std::vector<ProcessSample>& samples, const PidMap<double>& cpuPercents,
                                        const PidMap<ProcessIORates>& ioRates);
    static std::vector<ProcessRow> rows(std::vector<ProcessSample>&& samples, const PidMap<double>& cpuPercents,
                                        const PidMap<ProcessIORates>& ioRates);

    friend bool operator==(const ProcessRow&, const ProcessRow&) = default;
};

}  // namespace zentrol

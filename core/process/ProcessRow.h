#pragma once

#include <cmath>
#include <functional>
#include <limits>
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

    std::optional<double> wakeupsPerSecond() const
    {
        return ioRates ? std::optional<double>(ioRates->wakeupsPerSec()) : std::nullopt;
    }
    // Seconds since the process started, never negative; absent without a start time.
    std::optional<double> age(Date now) const
    {
        if (!sample.startTime) return std::nullopt;
        const double seconds = now.timeIntervalSince(*sample.startTime);
        return seconds > 0 ? seconds : 0;
    }

    // Every row gets a number to order by: a missing reading sorts below every
    // present one, except memory, which falls back to 0. A reading that is not
    // a number counts as missing, so every ordering over them stays consistent.
    double cpuSortValue() const { return orMissing(cpuPercent); }
    uint64_t memorySortValue() const { return memoryBytes().value_or(0); }
    int64_t threadsSortValue() const { return sample.threads.value_or(-1); }
    double diskReadSortValue() const { return orMissing(diskReadRate()); }
    double diskWriteSortValue() const { return orMissing(diskWriteRate()); }
    double energySortValue() const { return orMissing(energyImpact); }
    double wakeupsSortValue() const { return orMissing(wakeupsPerSecond()); }
    // A missing start counts as the oldest.
    double startSortValue() const
    {
        return orMissing(sample.startTime ? std::optional<double>(sample.startTime->timeIntervalSince1970()) : std::nullopt,
                         std::numeric_limits<double>::lowest());
    }

    // One row per sample, in sample order; map entries without a sample are ignored.
    static std::vector<ProcessRow> rows(const std::vector<ProcessSample>& samples, const PidMap<double>& cpuPercents,
                                        const PidMap<ProcessIORates>& ioRates);
    static std::vector<ProcessRow> rows(std::vector<ProcessSample>&& samples, const PidMap<double>& cpuPercents,
                                        const PidMap<ProcessIORates>& ioRates);

    friend bool operator==(const ProcessRow&, const ProcessRow&) = default;

private:
    static double orMissing(std::optional<double> v, double missing = -1)
    {
        return v && !std::isnan(*v) ? *v : missing;
    }
};

// Whether the first row goes before the second: a strict weak order.
using ProcessRowOrdering = std::function<bool(const ProcessRow&, const ProcessRow&)>;

}  // namespace zentrol

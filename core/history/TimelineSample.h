#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/common/Date.h"
#include "core/system/MemoryPressure.h"
#include "core/system/ThermalLevel.h"

namespace zentrol {

// One recorded reading of the whole machine; a rolled-up sample stands for
// the interval of `span` seconds centred on its date.
struct TimelineSample {
    Date date;
    float span = 0;
    float cpu = 0;      // fraction of all processors, mean over the span
    float cpuPeak = 0;  // highest momentary fraction within the span
    float memory = 0;   // fraction in use
    uint8_t pressure = 1;  // kernel level: 1 normal, 2 warning, 4 critical
    uint8_t thermal = 0;   // 0 nominal … 3 critical
    std::optional<float> gpu;
    float networkIn = 0;   // bytes per second
    float networkOut = 0;
    float diskRead = 0;
    float diskWrite = 0;
    std::optional<float> batteryWatts;  // drain while on battery

    TimelineSample() = default;
    // An absent peak is the mean.
    TimelineSample(Date date, float span, float cpu, std::optional<float> cpuPeak, float memory, uint8_t pressure,
                   uint8_t thermal, std::optional<float> gpu, float networkIn, float networkOut, float diskRead,
                   float diskWrite, std::optional<float> batteryWatts);

    MemoryPressure memoryPressure() const;
    ThermalLevel thermalLevel() const;

    // Index of the first sample dated at or after `notBefore` in a date-sorted list.
    static size_t firstIndex(const std::vector<TimelineSample>& samples, Date notBefore);

    friend bool operator==(const TimelineSample&, const TimelineSample&) = default;
};

// A double stored into a 32-bit field: beyond the float range it becomes the
// largest float of its sign rather than an undefined conversion.
float storedFloat(double value);

}  // namespace zentrol

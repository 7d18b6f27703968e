#include "core/history/TimelineSample.h"

#include <algorithm>
#include <limits>

namespace zentrol {

TimelineSample::TimelineSample(Date date, float span, float cpu, std::optional<float> cpuPeak, float memory,
                               uint8_t pressure, uint8_t thermal, std::optional<float> gpu, float networkIn,
                               float networkOut, float diskRead, float diskWrite, std::optional<float> batteryWatts)
    : date(date), span(span), cpu(cpu), cpuPeak(cpuPeak.value_or(cpu)), memory(memory), pressure(pressure),
      thermal(thermal), gpu(gpu), networkIn(networkIn), networkOut(networkOut), diskRead(diskRead),
      diskWrite(diskWrite), batteryWatts(batteryWatts)
{
}

MemoryPressure TimelineSample::memoryPressure() const
{
    if (pressure == 4) return MemoryPressure::critical;
    if (pressure == 2) return MemoryPressure::warning;
    return MemoryPressure::normal;
}

ThermalLevel TimelineSample::thermalLevel() const
{
    return thermalLevelFromRaw(thermal).value_or(ThermalLevel::nominal);
}

size_t TimelineSample::firstIndex(const std::vector<TimelineSample>& samples, Date notBefore)
{
    const auto it = std::partition_point(samples.begin(), samples.end(),
                                         [&](const TimelineSample& s) { return s.date < notBefore; });
    return static_cast<size_t>(it - samples.begin());
}

float storedFloat(double value)
{
    constexpr double largest = std::numeric_limits<float>::max();
    if (value > largest) return value == std::numeric_limits<double>::infinity() ? std::numeric_limits<float>::infinity()
                                                                                 : std::numeric_limits<float>::max();
    if (value < -largest)
        return value == -std::numeric_limits<double>::infinity() ? -std::numeric_limits<float>::infinity()
                                                                 : std::numeric_limits<float>::lowest();
    return static_cast<float>(value);
}

}  // namespace zentrol

#pragma once

#include <array>
#include <string_view>

namespace zentrol {

// Where a temperature reading is filed, in display order.
enum class SensorGroup : int { cpu = 0, gpu = 1, memory = 2, storage = 3, battery = 4, airflow = 5, system = 6 };

inline constexpr std::array allSensorGroups{SensorGroup::cpu,     SensorGroup::gpu,     SensorGroup::memory,
                                            SensorGroup::storage, SensorGroup::battery, SensorGroup::airflow,
                                            SensorGroup::system};

constexpr std::string_view displayName(SensorGroup group)
{
    switch (group) {
    case SensorGroup::cpu: return "CPU";
    case SensorGroup::gpu: return "GPU";
    case SensorGroup::memory: return "Memory";
    case SensorGroup::storage: return "Storage";
    case SensorGroup::battery: return "Battery";
    case SensorGroup::airflow: return "Airflow";
    case SensorGroup::system: return "System";
    }
    return "System";
}

}  // namespace zentrol

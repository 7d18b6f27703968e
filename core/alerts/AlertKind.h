#pragma once

#include <array>
#include <string_view>

#include "core/common/EnumRaw.h"

namespace zentrol {

// The ten kinds of alert, in their fixed order.
enum class AlertKind { cpu, memoryGrowth, diskWrite, thermal, memoryPressure, networkBurst, lowDisk, temperature, appLimit, devIdle };

constexpr std::string_view rawValue(AlertKind kind)
{
    switch (kind) {
    case AlertKind::cpu: return "cpu";
    case AlertKind::memoryGrowth: return "memoryGrowth";
    case AlertKind::diskWrite: return "diskWrite";
    case AlertKind::thermal: return "thermal";
    case AlertKind::memoryPressure: return "memoryPressure";
    case AlertKind::networkBurst: return "networkBurst";
    case AlertKind::lowDisk: return "lowDisk";
    case AlertKind::temperature: return "temperature";
    case AlertKind::appLimit: return "appLimit";
    case AlertKind::devIdle: return "devIdle";
    }
    return "cpu";
}

template <>
struct EnumCases<AlertKind> {
    static constexpr std::array all{AlertKind::cpu,          AlertKind::memoryGrowth, AlertKind::diskWrite,
                                    AlertKind::thermal,      AlertKind::memoryPressure, AlertKind::networkBurst,
                                    AlertKind::lowDisk,      AlertKind::temperature,  AlertKind::appLimit,
                                    AlertKind::devIdle};
};

}  // namespace zentrol

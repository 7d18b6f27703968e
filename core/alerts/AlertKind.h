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

// The kinds each engine evaluates, in the order their firings come out.
inline constexpr std::array processAlertKinds{AlertKind::cpu, AlertKind::memoryGrowth, AlertKind::diskWrite};
inline constexpr std::array systemAlertKinds{AlertKind::thermal, AlertKind::memoryPressure, AlertKind::networkBurst,
                                             AlertKind::lowDisk, AlertKind::temperature};

// The short title of a kind: "High CPU", "Running hot", …
std::string_view title(AlertKind kind);
bool isSystemKind(AlertKind kind);

// Each kind's fixed limits, in the unit of its threshold (CPU percent of one
// core, bytes, bytes per second, the thermal level 0–3, the pressure number
// 1/2/4, degrees Celsius, hours for idle dev servers).
struct AlertKindLimits {
    double minimumThreshold;
    double maximumThreshold;
    double defaultThreshold;
    double defaultDuration;
};
AlertKindLimits limits(AlertKind kind);

}  // namespace zentrol

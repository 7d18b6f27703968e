#include "core/alerts/AlertKind.h"

#include <algorithm>

namespace zentrol {

std::string_view title(AlertKind kind)
{
    switch (kind) {
    case AlertKind::cpu: return "High CPU";
    case AlertKind::memoryGrowth: return "Memory growth";
    case AlertKind::diskWrite: return "Disk write burst";
    case AlertKind::thermal: return "Running hot";
    case AlertKind::memoryPressure: return "Memory pressure";
    case AlertKind::networkBurst: return "Network burst";
    case AlertKind::lowDisk: return "Low disk space";
    case AlertKind::temperature: return "High temperature";
    case AlertKind::appLimit: return "App limit";
    case AlertKind::devIdle: return "Idle dev server";
    }
    return "";
}

bool isSystemKind(AlertKind kind)
{
    return std::find(systemAlertKinds.begin(), systemAlertKinds.end(), kind) != systemAlertKinds.end();
}

AlertKindLimits limits(AlertKind kind)
{
    switch (kind) {
    case AlertKind::cpu: return {5, 1600, 80, 120};
    case AlertKind::memoryGrowth: return {67108864.0, 68719476736.0, 1073741824.0, 600};
    case AlertKind::diskWrite: return {1048576.0, 4294967296.0, 104857600.0, 30};
    case AlertKind::thermal: return {1, 3, 2, 180};
    case AlertKind::memoryPressure: return {2, 4, 2, 300};
    case AlertKind::networkBurst: return {1048576.0, 10737418240.0, 52428800.0, 60};
    case AlertKind::lowDisk: return {1e9, 2e12, 1e10, 5};
    case AlertKind::temperature: return {50, 120, 95, 120};
    case AlertKind::appLimit: return {0, 0, 0, 300};
    case AlertKind::devIdle: return {1, 168, 4, 5};
    }
    return {0, 0, 0, 300};
}

}  // namespace zentrol

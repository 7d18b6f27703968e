#include "core/alerts/AlertFiring.h"

#include "core/alerts/AlertValueFormat.h"
#include "core/common/AsciiText.h"
#include "core/common/Numeric.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {

std::string AlertFiring::title() const
{
    if (isSystemKind(kind)) return std::string(zentrol::title(kind));
    return std::string(zentrol::title(kind)) + ": " + app;
}

std::string AlertFiring::message() const
{
    const std::string forText = ZentrolFormat::duration(sustainedSeconds);
    const std::string suffix = name == app ? "" : " (" + name + ")";
    const std::string extra = detail ? " " + *detail : "";
    switch (kind) {
    case AlertKind::cpu: return "Using " + ZentrolFormat::cpuPercent(value) + "% CPU" + suffix + " for " + forText + ".";
    case AlertKind::memoryGrowth:
        return "Memory grew by " + ZentrolFormat::bytes(Numeric::saturatingUInt64(value)) + suffix + " in " + forText + ".";
    case AlertKind::diskWrite: return "Writing " + ZentrolFormat::byteRate(value) + " to disk" + suffix + " for " + forText + ".";
    case AlertKind::thermal:
        return "Thermal state " + AsciiText::lowercased(AlertValueFormat::thermal(value)) + " for " + forText +
               "; macOS is slowing the Mac down." + extra;
    case AlertKind::memoryPressure:
        return "Memory pressure " + AsciiText::lowercased(AlertValueFormat::pressure(value)) + " for " + forText + "." + extra;
    case AlertKind::networkBurst: return "Network traffic at " + ZentrolFormat::byteRate(value) + " for " + forText + ".";
    case AlertKind::lowDisk: return "Only " + AlertValueFormat::gigabytes(value) + " free on " + name + ".";
    case AlertKind::temperature:
        return "CPU at " + std::to_string(Numeric::saturatingInt64(Numeric::nearest(value))) + "° for " + forText + "." + extra;
    case AlertKind::appLimit: return detail.value_or("Over its limit") + " for " + forText + ".";
    case AlertKind::devIdle:
        return name + " (PID " + std::to_string(pid) + ") has been idle for " + ZentrolFormat::duration(value) + "." + extra;
    }
    return "";
}

}  // namespace zentrol

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zentrol {

// The status of the helper's fan operations; the raw value crosses the wire.
enum class HelperFanStatus : int64_t { ok = 0, badFan = 1, noLimits = 2, unsupported = 3, writeFailed = 4, badValue = 5 };

constexpr std::optional<HelperFanStatus> helperFanStatusFromRaw(int64_t raw)
{
    if (raw < 0 || raw > 5) return std::nullopt;
    return static_cast<HelperFanStatus>(raw);
}

constexpr std::string_view message(HelperFanStatus s)
{
    switch (s) {
    case HelperFanStatus::ok: return "OK";
    case HelperFanStatus::badFan: return "That fan isn’t there.";
    case HelperFanStatus::noLimits: return "Fan limits unavailable.";
    case HelperFanStatus::unsupported: return "This Mac doesn’t allow fan control.";
    case HelperFanStatus::writeFailed: return "The fan didn’t accept the change.";
    case HelperFanStatus::badValue: return "Invalid speed.";
    }
    return "The fan didn’t accept the change.";
}

}  // namespace zentrol

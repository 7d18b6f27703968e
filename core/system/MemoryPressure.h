#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zentrol {

// The kernel's memory-pressure level; the raw value is the stored form.
enum class MemoryPressure : int { normal = 1, warning = 2, critical = 4 };

inline constexpr std::array allMemoryPressures{MemoryPressure::normal, MemoryPressure::warning, MemoryPressure::critical};

constexpr std::optional<MemoryPressure> memoryPressureFromRaw(int64_t raw)
{
    switch (raw) {
    case 1: return MemoryPressure::normal;
    case 2: return MemoryPressure::warning;
    case 4: return MemoryPressure::critical;
    default: return std::nullopt;
    }
}

// The kernel's level number, read leniently: 4 and above critical, 2 and 3
// warning, anything else normal.
constexpr MemoryPressure memoryPressureFromKernelLevel(int64_t level)
{
    if (level >= 4) return MemoryPressure::critical;
    if (level >= 2) return MemoryPressure::warning;
    return MemoryPressure::normal;
}

constexpr std::string_view title(MemoryPressure pressure)
{
    switch (pressure) {
    case MemoryPressure::normal: return "Normal";
    case MemoryPressure::warning: return "Warning";
    case MemoryPressure::critical: return "Critical";
    }
    return "Normal";
}

}  // namespace zentrol

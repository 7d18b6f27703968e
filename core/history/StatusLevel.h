#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/common/EnumRaw.h"

namespace zentrol {

// How bad a reading is, ordered normal < elevated < critical.
enum class StatusLevel : int { normal = 0, elevated = 1, critical = 2 };

constexpr std::optional<StatusLevel> statusLevelFromRaw(int64_t raw)
{
    if (raw < 0 || raw > 2) return std::nullopt;
    return static_cast<StatusLevel>(raw);
}

constexpr std::string_view label(StatusLevel level)
{
    switch (level) {
    case StatusLevel::normal: return "Normal";
    case StatusLevel::elevated: return "Elevated";
    case StatusLevel::critical: return "High";
    }
    return "Normal";
}

// The dashboard tiles.
enum class TileKind { cpu, memory, disk, network, gpu, thermal, battery };

constexpr std::string_view rawValue(TileKind kind)
{
    switch (kind) {
    case TileKind::cpu: return "cpu";
    case TileKind::memory: return "memory";
    case TileKind::disk: return "disk";
    case TileKind::network: return "network";
    case TileKind::gpu: return "gpu";
    case TileKind::thermal: return "thermal";
    case TileKind::battery: return "battery";
    }
    return "cpu";
}

template <>
struct EnumCases<TileKind> {
    static constexpr std::array all{TileKind::cpu, TileKind::memory, TileKind::disk, TileKind::network,
                                    TileKind::gpu, TileKind::thermal, TileKind::battery};
};

}  // namespace zentrol

#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/common/EnumRaw.h"

namespace zentrol {

// How bad a reading is, ordered normal < elevated < critical.
enum class StatusLevel : int { normal = 0, elevated = 1, critical = 2 };

inline constexpr std::array allStatusLevels{StatusLevel::normal, StatusLevel::elevated, StatusLevel::critical};

constexpr int64_t rawValue(StatusLevel level) { return static_cast<int64_t>(level); }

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

constexpr std::string_view title(TileKind kind)
{
    switch (kind) {
    case TileKind::cpu: return "CPU";
    case TileKind::memory: return "Memory";
    case TileKind::disk: return "Disk";
    case TileKind::network: return "Network";
    case TileKind::gpu: return "GPU";
    case TileKind::thermal: return "Thermal";
    case TileKind::battery: return "Battery";
    }
    return "CPU";
}

// The symbol a tile is drawn with.
constexpr std::string_view systemImage(TileKind kind)
{
    switch (kind) {
    case TileKind::cpu: return "cpu";
    case TileKind::memory: return "memorychip";
    case TileKind::disk: return "internaldrive";
    case TileKind::network: return "network";
    case TileKind::gpu: return "cube.transparent";
    case TileKind::thermal: return "thermometer.medium";
    case TileKind::battery: return "battery.75percent";
    }
    return "cpu";
}

// The lowest readings that count as elevated and as critical.
struct StatusThresholds {
    double elevated = 0;
    double critical = 0;

    // CPU, memory and GPU as fractions 0–1, disk and network in bytes per
    // second, thermal as its state number 0–3, battery in watts drawn.
    static constexpr StatusThresholds standard(TileKind kind)
    {
        switch (kind) {
        case TileKind::cpu: return {0.6, 0.85};
        case TileKind::memory: return {0.8, 0.92};
        case TileKind::disk: return {83'886'080, 314'572'800};    // 80 and 300 MiB/s
        case TileKind::network: return {26'214'400, 94'371'840};  // 25 and 90 MiB/s
        case TileKind::gpu: return {0.7, 0.9};
        case TileKind::thermal: return {1.0, 2.0};
        case TileKind::battery: return {20.0, 35.0};
        }
        return {0.6, 0.85};
    }

    // A reading equal to a threshold reaches it; a missing or non-finite one is normal.
    StatusLevel level(std::optional<double> value) const
    {
        if (!value || !std::isfinite(*value)) return StatusLevel::normal;
        if (*value >= critical) return StatusLevel::critical;
        if (*value >= elevated) return StatusLevel::elevated;
        return StatusLevel::normal;
    }

    friend bool operator==(const StatusThresholds&, const StatusThresholds&) = default;
};

}  // namespace zentrol

#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/EnumRaw.h"
#include "core/common/StatusLevel.h"
#include "core/process/ProcessSortKey.h"

namespace zentrol {

// The readings a menu-bar item can show. Network comes before disk here,
// unlike the tiles.
enum class MenuBarMetric { cpu, memory, network, disk, gpu, battery };

constexpr std::string_view rawValue(MenuBarMetric m)
{
    switch (m) {
    case MenuBarMetric::cpu: return "cpu";
    case MenuBarMetric::memory: return "memory";
    case MenuBarMetric::network: return "network";
    case MenuBarMetric::disk: return "disk";
    case MenuBarMetric::gpu: return "gpu";
    case MenuBarMetric::battery: return "battery";
    }
    return "cpu";
}

template <>
struct EnumCases<MenuBarMetric> {
    static constexpr std::array all{MenuBarMetric::cpu, MenuBarMetric::memory, MenuBarMetric::network,
                                    MenuBarMetric::disk, MenuBarMetric::gpu, MenuBarMetric::battery};
};

constexpr std::string_view title(MenuBarMetric m)
{
    switch (m) {
    case MenuBarMetric::cpu: return "CPU";
    case MenuBarMetric::memory: return "Memory";
    case MenuBarMetric::network: return "Network";
    case MenuBarMetric::disk: return "Disk";
    case MenuBarMetric::gpu: return "GPU";
    case MenuBarMetric::battery: return "Battery";
    }
    return "CPU";
}

constexpr std::string_view shortLabel(MenuBarMetric m)
{
    switch (m) {
    case MenuBarMetric::cpu: return "CPU";
    case MenuBarMetric::memory: return "MEM";
    case MenuBarMetric::network: return "NET";
    case MenuBarMetric::disk: return "DSK";
    case MenuBarMetric::gpu: return "GPU";
    case MenuBarMetric::battery: return "BAT";
    }
    return "CPU";
}

constexpr TileKind tileKind(MenuBarMetric m)
{
    switch (m) {
    case MenuBarMetric::cpu: return TileKind::cpu;
    case MenuBarMetric::memory: return TileKind::memory;
    case MenuBarMetric::network: return TileKind::network;
    case MenuBarMetric::disk: return TileKind::disk;
    case MenuBarMetric::gpu: return TileKind::gpu;
    case MenuBarMetric::battery: return TileKind::battery;
    }
    return TileKind::cpu;
}

// The process-list order that belongs to the metric.
constexpr std::optional<ProcessSortKey> sortKey(MenuBarMetric m)
{
    switch (m) {
    case MenuBarMetric::cpu: return ProcessSortKey::cpu;
    case MenuBarMetric::memory: return ProcessSortKey::memory;
    case MenuBarMetric::disk: return ProcessSortKey::diskWrite;
    case MenuBarMetric::battery: return ProcessSortKey::energy;
    case MenuBarMetric::network:
    case MenuBarMetric::gpu: return std::nullopt;
    }
    return std::nullopt;
}

// The items the one-time settings migration turns on for an existing installation.
constexpr bool isVisibleByDefault(MenuBarMetric m) { return m == MenuBarMetric::cpu || m == MenuBarMetric::memory; }

// The metrics that can be drawn as two stacked lines.
constexpr bool hasTwoLineForm(MenuBarMetric m)
{
    return m == MenuBarMetric::memory || m == MenuBarMetric::network || m == MenuBarMetric::disk;
}

// "zentrol.menubar.cpu.visible": the metric's own item is shown in the detailed layout.
inline std::string visibleKey(MenuBarMetric m) { return "zentrol.menubar." + std::string(rawValue(m)) + ".visible"; }
// "zentrol.menubar.cpu.style": a MenuBarItemStyle raw value.
inline std::string styleKey(MenuBarMetric m) { return "zentrol.menubar." + std::string(rawValue(m)) + ".style"; }

}  // namespace zentrol

#pragma once

#include <array>
#include <string_view>

#include "core/common/EnumRaw.h"

namespace zentrol {

// The readings a menu-bar item can show.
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

}  // namespace zentrol

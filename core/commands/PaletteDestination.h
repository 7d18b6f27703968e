#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "core/common/EnumRaw.h"
#include "core/common/StatusLevel.h"

namespace zentrol {

// The places the app can show: the palette's destinations, the sections
// that links open.
enum class PaletteDestination {
    overview,
    processes,
    cpu,
    memory,
    disk,
    network,
    gpu,
    thermal,
    battery,
    timeline,
    ports,
    projects,
    launchAgents,
    settings
};

constexpr std::string_view rawValue(PaletteDestination d)
{
    switch (d) {
    case PaletteDestination::overview: return "overview";
    case PaletteDestination::processes: return "processes";
    case PaletteDestination::cpu: return "cpu";
    case PaletteDestination::memory: return "memory";
    case PaletteDestination::disk: return "disk";
    case PaletteDestination::network: return "network";
    case PaletteDestination::gpu: return "gpu";
    case PaletteDestination::thermal: return "thermal";
    case PaletteDestination::battery: return "battery";
    case PaletteDestination::timeline: return "timeline";
    case PaletteDestination::ports: return "ports";
    case PaletteDestination::projects: return "projects";
    case PaletteDestination::launchAgents: return "launchAgents";
    case PaletteDestination::settings: return "settings";
    }
    return "overview";
}

template <>
struct EnumCases<PaletteDestination> {
    static constexpr std::array all{
        PaletteDestination::overview, PaletteDestination::processes, PaletteDestination::cpu,
        PaletteDestination::memory,   PaletteDestination::disk,      PaletteDestination::network,
        PaletteDestination::gpu,      PaletteDestination::thermal,   PaletteDestination::battery,
        PaletteDestination::timeline, PaletteDestination::ports,     PaletteDestination::projects,
        PaletteDestination::launchAgents, PaletteDestination::settings};
};

// The name shown to the user, also after "Go to " in the palette.
std::string_view title(PaletteDestination d);
// Lower-case words a palette query may match besides the title; the first
// two describe the destination under its title.
std::span<const std::string_view> keywords(PaletteDestination d);
// The Overview tile the destination focuses, for the seven tile places.
std::optional<TileKind> tile(PaletteDestination d);

// A destination as a link names it: case, "-" and "_" do not matter, so
// "Launch-Agents" and "launch_agents" both name launchAgents.
std::optional<PaletteDestination> paletteDestinationFromLinkName(std::string_view name);

}  // namespace zentrol

#include "core/commands/PaletteDestination.h"

#include <string>

#include "core/common/AsciiText.h"
#include "core/common/UnicodeText.h"

namespace zentrol {
namespace {

struct DestinationText {
    std::string_view title;
    std::array<std::string_view, 4> keywords;
    size_t keywordCount;
};

// In declaration order of the enumeration.
constexpr std::array<DestinationText, EnumCases<PaletteDestination>::all.size()> destinationTexts{{
    {"Overview", {"home", "dashboard", "tiles"}, 3},
    {"Processes", {"process list", "apps", "tasks"}, 3},
    {"CPU", {"processor", "load"}, 2},
    {"Memory", {"ram", "swap", "pressure"}, 3},
    {"Disk", {"io", "storage", "ssd"}, 3},
    {"Network", {"net", "bandwidth", "wifi"}, 3},
    {"GPU", {"graphics"}, 1},
    {"Thermal", {"temperature", "heat", "throttling"}, 3},
    {"Battery", {"power", "watts", "energy"}, 3},
    {"Timeline", {"history", "what slowed my mac", "replay"}, 3},
    {"Ports", {"sockets", "listening", "lsof"}, 3},
    {"Projects", {"dev servers", "servers", "node"}, 3},
    {"Launch Agents", {"daemons", "launchd", "login items", "startup"}, 4},
    {"Settings", {"preferences", "alerts"}, 2},
}};

const DestinationText& texts(PaletteDestination d) { return destinationTexts[static_cast<size_t>(d)]; }

}  // namespace

std::string_view title(PaletteDestination d) { return texts(d).title; }

std::span<const std::string_view> keywords(PaletteDestination d)
{
    const DestinationText& t = texts(d);
    return {t.keywords.data(), t.keywordCount};
}

std::optional<TileKind> tile(PaletteDestination d) { return fromRawValue<TileKind>(rawValue(d)); }

std::optional<PaletteDestination> paletteDestinationFromLinkName(std::string_view name)
{
    std::string key;
    for (const char c : UnicodeText::lowercased(name))
        if (c != '-' && c != '_') key += c;
    for (PaletteDestination d : EnumCases<PaletteDestination>::all)
        if (AsciiText::lowercased(rawValue(d)) == key) return d;
    return std::nullopt;
}

}  // namespace zentrol

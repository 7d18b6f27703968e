#pragma once

#include <cstdint>
#include <optional>

namespace zentrol {

// One appearance of a theme. Colours are opaque sRGB 0xRRGGBB; an absent
// colour leaves that role to the platform's colour.
struct HalvoraPalette {
    bool isDark = false;
    std::optional<uint32_t> background;
    std::optional<uint32_t> sidebar;
    std::optional<uint32_t> surface;
    std::optional<uint32_t> elevated;
    std::optional<uint32_t> text;
    std::optional<uint32_t> textSecondary;
    std::optional<uint32_t> textTertiary;
    std::optional<uint32_t> accent;
    double separatorOpacity = 0.1;

    friend bool operator==(const HalvoraPalette&, const HalvoraPalette&) = default;
};

}  // namespace zentrol

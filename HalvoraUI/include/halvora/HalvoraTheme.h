#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "halvora/HalvoraPalette.h"

namespace zentrol {

// A named set of palettes. A theme with only one palette holds the app in
// that palette's appearance.
class HalvoraTheme {
public:
    static constexpr std::string_view systemID = "system";

    // A theme needs at least one palette; without either this stops.
    HalvoraTheme(std::string id, std::string name, std::optional<HalvoraPalette> light,
                 std::optional<HalvoraPalette> dark);

    const std::string& id() const { return id_; }
    const std::string& name() const { return name_; }
    const std::optional<HalvoraPalette>& light() const { return light_; }
    const std::optional<HalvoraPalette>& dark() const { return dark_; }

    bool forcesAppearance() const { return !light_ || !dark_; }
    const HalvoraPalette& palette(bool dark) const;

    static const HalvoraTheme& system();
    static const HalvoraTheme& graphite();
    static const HalvoraTheme& paper();
    static const HalvoraTheme& solarizedLight();
    static const HalvoraTheme& midnight();
    static const HalvoraTheme& nord();
    static const HalvoraTheme& solarizedDark();
    static const HalvoraTheme& rosePine();

    // In swatch order.
    static const std::vector<HalvoraTheme>& presets();
    // Exact, case-sensitive match; anything else is the "system" theme.
    static const HalvoraTheme& theme(std::string_view id);

    friend bool operator==(const HalvoraTheme&, const HalvoraTheme&) = default;

private:
    std::string id_;
    std::string name_;
    std::optional<HalvoraPalette> light_;
    std::optional<HalvoraPalette> dark_;
};

}  // namespace zentrol

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/status/MenuBarMetric.h"
#include "core/system/DisplayUnits.h"
#include "core/system/PowerStatus.h"

namespace zentrol {

// The two lines of the stacked style, top line first.
struct MenuBarStackText {
    // The widest lines, for a steady width; none for metrics without two lines.
    static std::vector<std::string_view> templates(MenuBarMetric metric);

    // "↓" in, "↑" out, in the user's network unit.
    static std::pair<std::string, std::string> network(std::optional<double> in, std::optional<double> out,
                                                       NetworkUnit unit);
    // "R " read, "W " write.
    static std::pair<std::string, std::string> disk(std::optional<double> read, std::optional<double> write);
    // "U " used, "F " free (0 when used exceeds total).
    static std::pair<std::string, std::string> memory(std::optional<uint64_t> used, std::optional<uint64_t> total);
    // "512M", "1.0G", "100G", "1.0T": always a full stop, whatever the number style.
    static std::string memoryText(std::optional<uint64_t> bytes);
};

// What the battery style draws.
struct MenuBarBatteryGlyph {
    double fill = 0;  // 0–1
    std::string text = "—";
    bool isCharging = false;
    bool isOnACPower = false;

    MenuBarBatteryGlyph() = default;
    explicit MenuBarBatteryGlyph(const std::optional<PowerStatus>& power);

    friend bool operator==(const MenuBarBatteryGlyph&, const MenuBarBatteryGlyph&) = default;
};

}  // namespace zentrol

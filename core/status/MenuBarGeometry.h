#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "core/status/MenuBarLayoutMode.h"
#include "core/status/MenuBarMetric.h"

namespace zentrol {

// Lengths of one metric item, in points, per item size.
struct MenuBarGeometry {
    double height = 18;
    double valueFontSize = 12;
    double labelFontSize = 7.5;
    double stackFontSize = 8.5;
    double graphWidth = 34;
    double ringDiameter = 13;
    double batteryWidth = 25;
    double batteryHeight = 12;
    double boltWidth = 7;
    double barWidth = 2.5;
    double barGap = 1;
    int maxBars = 16;
    double framePadding = 3;
    double gap = 3;

    explicit MenuBarGeometry(MenuBarSize size = MenuBarSize::regular);

    // At least one bar and at most maxBars.
    double coreBarsWidth(long count) const;
    double batteryWithBoltWidth() const { return batteryWidth + 2 + gap + boltWidth; }

    friend bool operator==(const MenuBarGeometry&, const MenuBarGeometry&) = default;
};

// The compact dashboard item: the tessel, a column of labels and a column of
// values, in two rows.
struct MenuBarCompactGeometry {
    double height = 18;
    double tesselSize = 16;
    double tesselGap = 3;
    double labelFontSize = 7;
    double valueFontSize = 9;
    double labelGap = 2;
    double topBaseline = 8;
    double bottomBaseline = 16.5;

    explicit MenuBarCompactGeometry(MenuBarSize size = MenuBarSize::regular);

    double tesselY() const;
    double textX() const { return tesselSize + tesselGap; }
    double valueX(double labelWidth) const;
    // The value width is measured on MenuBarCompact::valueTemplate, so the
    // item keeps its width as the numbers change.
    double width(double labelWidth, double valueWidth) const;

    friend bool operator==(const MenuBarCompactGeometry&, const MenuBarCompactGeometry&) = default;
};

struct MenuBarSparkline {
    static double width(MenuBarSize size) { return size == MenuBarSize::large ? 26 : 22; }
};

struct MenuBarCompact {
    static constexpr std::array metrics{MenuBarMetric::cpu, MenuBarMetric::memory};
    static constexpr std::string_view valueTemplate = "100%";

    // A whole percent 0–100, halves away from zero; nothing when not finite.
    static std::optional<int> percent(std::optional<double> fraction);
};

// The widest texts an item's value can take, measured so its width holds steady.
struct MenuBarWidth {
    static std::vector<std::string_view> templates(MenuBarMetric metric);
    // The larger of the current width and the widest template.
    static double resolved(double current, const std::vector<double>& templateWidths);
};

}  // namespace zentrol

#include "core/status/MenuBarGeometry.h"

#include <algorithm>
#include <cmath>

#include "core/common/Numeric.h"

namespace zentrol {

MenuBarGeometry::MenuBarGeometry(MenuBarSize size)
{
    if (size == MenuBarSize::large) {
        height = 20;
        valueFontSize = 14;
        labelFontSize = 8.5;
        stackFontSize = 9.5;
        graphWidth = 40;
        ringDiameter = 15;
        batteryWidth = 28;
        batteryHeight = 13;
        boltWidth = 8;
        barWidth = 3;
        gap = 4;
    }
}

double MenuBarGeometry::coreBarsWidth(long count) const
{
    const long n = std::max(1L, std::min(count, static_cast<long>(maxBars)));
    return static_cast<double>(n) * barWidth + static_cast<double>(n - 1) * barGap;
}

MenuBarCompactGeometry::MenuBarCompactGeometry(MenuBarSize size)
{
    if (size == MenuBarSize::large) {
        height = 20;
        tesselGap = 4;
        labelFontSize = 8;
        valueFontSize = 10;
        labelGap = 2.5;
        topBaseline = 8.5;
        bottomBaseline = 18;
    }
}

double MenuBarCompactGeometry::tesselY() const { return std::floor((height - tesselSize) / 2); }

double MenuBarCompactGeometry::valueX(double labelWidth) const
{
    return tesselSize + tesselGap + std::ceil(labelWidth) + labelGap;
}

double MenuBarCompactGeometry::width(double labelWidth, double valueWidth) const
{
    return valueX(labelWidth) + std::ceil(valueWidth);
}

std::optional<int> MenuBarCompact::percent(std::optional<double> fraction)
{
    if (!fraction || !std::isfinite(*fraction)) return std::nullopt;
    if (*fraction < 0) return 0;
    return Numeric::saturatingInt32(Numeric::nearest(std::min(*fraction, 1.0) * 100));
}

std::vector<std::string_view> MenuBarWidth::templates(MenuBarMetric metric)
{
    switch (metric) {
    case MenuBarMetric::cpu:
    case MenuBarMetric::memory:
    case MenuBarMetric::gpu: return {"100%"};
    case MenuBarMetric::network: return {"↓8888M ↑8888M", "↓8.8G ↑8.8G"};
    case MenuBarMetric::disk: return {"R8888M W8888M", "R8.8G W8.8G"};
    case MenuBarMetric::battery: return {"88.8W", "100%"};
    }
    return {};
}

double MenuBarWidth::resolved(double current, const std::vector<double>& templateWidths)
{
    double widest = 0;
    for (double w : templateWidths) widest = std::max(widest, w);
    return std::max(current, widest);
}

}  // namespace zentrol

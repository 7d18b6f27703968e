#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace zentrol {

// A point in a chart's rectangle: x from the left edge, y down from the top.
struct ChartPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const ChartPoint&, const ChartPoint&) = default;
};

// A cubic Bézier segment continuing from the previous segment's end.
struct ChartCurve {
    ChartPoint to;
    ChartPoint control1;
    ChartPoint control2;
    friend bool operator==(const ChartCurve&, const ChartCurve&) = default;
};

// The geometry every small area chart shares; the views only add paths and colours.
struct ChartGeometry {
    // The scale's top: the first of 1, 2, 5, 10 × a power of ten at or above
    // the larger of the value and the floor.
    static double niceCeiling(double largest, double floor);

    // One point per value, oldest first; a chart that is not yet full grows
    // from the right edge. Values are clamped into the scale.
    static std::vector<ChartPoint> points(const std::vector<double>& values, std::optional<int64_t> capacity,
                                          double width, double height, double scaleMax, double inset);

    // Catmull-Rom through every point, with control points kept between the
    // heights of each segment's ends so the line never overshoots.
    static std::vector<ChartCurve> smoothCurve(const std::vector<ChartPoint>& points, double tension);
};

}  // namespace zentrol

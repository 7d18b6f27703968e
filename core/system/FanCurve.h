#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrol {

// Fan speed by temperature: points in ascending temperature, each a fraction
// of the way from a fan's minimum (0) to its maximum (1).
struct FanCurve {
    struct Point {
        double celsius = 0;
        double fraction = 0;

        friend bool operator==(const Point&, const Point&) = default;
    };

    static constexpr size_t minimumPointCount = 3;
    static constexpr size_t maximumPointCount = 4;
    static constexpr double minimumCelsius = 30;
    static constexpr double maximumCelsius = 95;
    static constexpr double minimumGap = 5.0;

    std::vector<Point> points;

    // 3 or 4 finite points within 30…95 °C and 0…1, at least 5 °C apart,
    // fractions never falling.
    static std::optional<FanCurve> validated(const FanCurve& curve);
    bool isValid() const { return validated(*this).has_value(); }

    // Full speed (1) without points or for a NaN or infinite temperature.
    double fraction(double celsius) const;

    // The curve with one point moved as far as its neighbours allow, rounded
    // to 0.5 °C and 0.01; unchanged when the result would not be valid.
    FanCurve movingPoint(size_t index, double celsius, double fraction) const;

    static const FanCurve& quiet();
    static const FanCurve& balanced();
    static const FanCurve& cool();

    // Stored form: {"points":[{"celsius":…,"fraction":…},…]}.
    std::string toJSON() const;
    // The stored form's structure alone, as stored; check it with `validated`.
    static std::optional<FanCurve> fromJSON(std::string_view json);
    // A stored curve fit to steer by, or nothing.
    static std::optional<FanCurve> fromStoredJSON(std::string_view json);

    friend bool operator==(const FanCurve&, const FanCurve&) = default;
};

}  // namespace zentrol

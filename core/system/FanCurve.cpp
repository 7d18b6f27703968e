#include "core/system/FanCurve.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/common/Numeric.h"
#include "core/system/FanCurvePreset.h"

namespace zentrol {

namespace {

constexpr double gapTolerance = 1e-9;

FanCurve makeCurve(std::initializer_list<FanCurve::Point> points) { return FanCurve{std::vector(points)}; }

}  // namespace

std::optional<FanCurve> FanCurve::validated(const FanCurve& curve)
{
    const auto& p = curve.points;
    if (p.size() < minimumPointCount || p.size() > maximumPointCount) return std::nullopt;
    for (size_t i = 0; i < p.size(); ++i) {
        const Point& pt = p[i];
        if (!std::isfinite(pt.celsius) || !std::isfinite(pt.fraction)) return std::nullopt;
        if (pt.celsius < minimumCelsius || pt.celsius > maximumCelsius) return std::nullopt;
        if (pt.fraction < 0 || pt.fraction > 1) return std::nullopt;
        if (i > 0 && (pt.celsius - p[i - 1].celsius < minimumGap - gapTolerance || pt.fraction < p[i - 1].fraction))
            return std::nullopt;
    }
    return curve;
}

double FanCurve::fraction(double celsius) const
{
    if (points.empty() || !std::isfinite(celsius)) return 1;
    if (celsius <= points.front().celsius) return points.front().fraction;
    if (celsius >= points.back().celsius) return points.back().fraction;
    // Starts at 1: the first point was handled above. An unordered or NaN
    // curve may have no point at or above the temperature; it then reads as
    // its last point instead of running off the end.
    for (size_t i = 1; i < points.size(); ++i) {
        const Point& hi = points[i];
        if (!(hi.celsius >= celsius)) continue;
        const Point& lo = points[i - 1];
        const double span = hi.celsius - lo.celsius;
        if (!(span > 0)) return hi.fraction;
        return lo.fraction + (hi.fraction - lo.fraction) * (celsius - lo.celsius) / span;
    }
    return points.back().fraction;
}

FanCurve FanCurve::movingPoint(size_t index, double celsius, double fraction) const
{
    if (index >= points.size() || !std::isfinite(celsius) || !std::isfinite(fraction)) return *this;
    const bool first = index == 0, last = index + 1 == points.size();
    const double lowC = first ? minimumCelsius : points[index - 1].celsius + minimumGap;
    const double highC = last ? maximumCelsius : points[index + 1].celsius - minimumGap;
    const double lowF = first ? 0 : points[index - 1].fraction;
    const double highF = last ? 1 : points[index + 1].fraction;

    Point moved = points[index];
    if (lowC <= highC) moved.celsius = std::clamp(celsius, lowC, highC);
    moved.fraction = std::clamp(fraction, 0.0, 1.0);
    if (lowF <= highF) moved.fraction = std::clamp(moved.fraction, lowF, highF);
    moved.celsius = Numeric::nearest(moved.celsius * 2) / 2;
    moved.fraction = Numeric::nearest(moved.fraction * 100) / 100;

    FanCurve changed = *this;
    changed.points[index] = moved;
    return validated(changed) ? changed : *this;
}

const FanCurve& FanCurve::quiet()
{
    static const FanCurve c = makeCurve({{50, 0}, {70, 0.2}, {85, 0.6}, {95, 1}});
    return c;
}

const FanCurve& FanCurve::balanced()
{
    static const FanCurve c = makeCurve({{45, 0}, {65, 0.3}, {80, 0.7}, {90, 1}});
    return c;
}

const FanCurve& FanCurve::cool()
{
    static const FanCurve c = makeCurve({{40, 0.15}, {55, 0.45}, {70, 0.8}, {80, 1}});
    return c;
}

std::string FanCurve::toJSON() const
{
    nlohmann::json list = nlohmann::json::array();
    for (const Point& p : points) list.push_back({{"celsius", p.celsius}, {"fraction", p.fraction}});
    return nlohmann::json{{"points", list}}.dump();
}

std::optional<FanCurve> FanCurve::fromJSON(std::string_view text)
{
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    const auto list = json.find("points");
    if (list == json.end() || !list->is_array()) return std::nullopt;
    FanCurve curve;
    for (const auto& item : *list) {
        if (!item.is_object()) return std::nullopt;
        const auto c = item.find("celsius"), f = item.find("fraction");
        if (c == item.end() || f == item.end() || !c->is_number() || !f->is_number()) return std::nullopt;
        curve.points.push_back({c->get<double>(), f->get<double>()});
    }
    return curve;
}

std::optional<FanCurve> FanCurve::fromStoredJSON(std::string_view text)
{
    const auto curve = fromJSON(text);
    return curve ? validated(*curve) : std::nullopt;
}

std::optional<FanCurve> curve(FanCurvePreset preset)
{
    switch (preset) {
    case FanCurvePreset::quiet: return FanCurve::quiet();
    case FanCurvePreset::balanced: return FanCurve::balanced();
    case FanCurvePreset::cool: return FanCurve::cool();
    case FanCurvePreset::custom: return std::nullopt;
    }
    return std::nullopt;
}

FanCurvePreset matchingPreset(const FanCurve& c)
{
    for (FanCurvePreset p : {FanCurvePreset::quiet, FanCurvePreset::balanced, FanCurvePreset::cool})
        if (curve(p) == c) return p;
    return FanCurvePreset::custom;
}

}  // namespace zentrol

#include <gtest/gtest.h>

#include <limits>

#include "core/system/FanCurve.h"
#include "core/system/FanCurvePreset.h"
#include "core/system/FanMode.h"

namespace zentrol {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

FanCurve curveOf(std::vector<FanCurve::Point> points) { return FanCurve{std::move(points)}; }

TEST(FanCurve, ReadsByLinearInterpolation)
{
    const FanCurve& b = FanCurve::balanced();
    const std::pair<double, double> cases[] = {{40, 0}, {45, 0}, {55, 0.15}, {80, 0.7}, {85, 0.85}, {92, 1}};
    for (const auto& [celsius, fraction] : cases) EXPECT_DOUBLE_EQ(b.fraction(celsius), fraction) << celsius;
    EXPECT_EQ(b.fraction(nan), 1);
    EXPECT_EQ(b.fraction(std::numeric_limits<double>::infinity()), 1);
    EXPECT_EQ(FanCurve{}.fraction(50), 1);
}

TEST(FanCurve, UnorderedOrNaNCurvesNeverReadPastTheirEnd)
{
    // Nothing at or above 60 °C after the first point: reads as the last point.
    EXPECT_EQ(curveOf({{50, 0.2}, {nan, 0.5}}).fraction(60), 0.5);
    EXPECT_EQ(curveOf({{nan, 0.1}, {70, 0.9}}).fraction(60), 0.9);
    EXPECT_TRUE(std::isfinite(curveOf({{60, 0.3}, {50, 0.6}, {70, 0.9}}).fraction(65)));
}

TEST(FanCurve, Validation)
{
    const FanCurve valid = curveOf({{40, 0}, {45, 0.5}, {50, 1}});
    EXPECT_TRUE(valid.isValid()) << "points exactly 5 degrees apart";
    EXPECT_TRUE(curveOf({{40, 0}, {44.9999999999, 0.5}, {50, 1}}).isValid()) << "within the tolerance";
    const FanCurve invalid[] = {
        curveOf({{40, 0}, {50, 1}}),
        curveOf({{30, 0}, {40, 0.2}, {50, 0.4}, {60, 0.6}, {70, 0.8}}),
        curveOf({{29.5, 0}, {45, 0.5}, {50, 1}}),
        curveOf({{40, 0}, {45, 0.5}, {95.5, 1}}),
        curveOf({{40, 0}, {45, 0.5}, {50, 1.01}}),
        curveOf({{40, 0}, {44, 0.5}, {50, 1}}),
        curveOf({{40, 0.6}, {45, 0.5}, {50, 1}}),
        curveOf({{40, 0}, {nan, 0.5}, {50, 1}}),
        curveOf({{40, 0}, {60, 0.5}, {50, 1}}),
    };
    for (const FanCurve& c : invalid) EXPECT_FALSE(FanCurve::validated(c)) << c.toJSON();
    for (const FanCurve* c : {&FanCurve::quiet(), &FanCurve::balanced(), &FanCurve::cool()}) EXPECT_TRUE(c->isValid());
}

TEST(FanCurve, MovingPointStaysWithinItsNeighbours)
{
    const FanCurve& b = FanCurve::balanced();
    EXPECT_EQ(b.movingPoint(1, 44, 0.3).points[1].celsius, 50);
    EXPECT_EQ(b.movingPoint(1, 86, 0.3).points[1].celsius, 75);
    EXPECT_EQ(b.movingPoint(1, 65, 0.9).points[1].fraction, 0.7);
    EXPECT_EQ(b.movingPoint(1, 62.3, 0.3).points[1].celsius, 62.5);
    EXPECT_EQ(b.movingPoint(1, 65, 0.333).points[1].fraction, 0.33);
    EXPECT_EQ(b.movingPoint(0, 65, -1).points[0], (FanCurve::Point{60, 0}));
    EXPECT_EQ(b.movingPoint(3, 99, 2).points[3], (FanCurve::Point{95, 1}));
    EXPECT_EQ(curveOf({{38, 0}, {46, 0.5}, {60, 1}}).movingPoint(0, 20, 0).points[0].celsius, 30);
    EXPECT_EQ(b.movingPoint(4, 50, 0.5), b) << "index outside the curve";
    EXPECT_EQ(b.movingPoint(1, nan, 0.5), b);
    EXPECT_EQ(b.movingPoint(1, 60, nan), b);
    const FanCurve tooShort = curveOf({{40, 0}, {50, 1}});
    EXPECT_EQ(tooShort.movingPoint(0, 35, 0), tooShort) << "an invalid result leaves the curve alone";
}

TEST(FanCurve, StoredForm)
{
    const std::string json = FanCurve::cool().toJSON();
    EXPECT_EQ(json, R"({"points":[{"celsius":40.0,"fraction":0.15},{"celsius":55.0,"fraction":0.45},)"
                    R"({"celsius":70.0,"fraction":0.8},{"celsius":80.0,"fraction":1.0}]})");
    EXPECT_EQ(FanCurve::fromJSON(json), FanCurve::cool());
    const std::string unordered = R"({"points":[{"celsius":70,"fraction":0.2},{"celsius":50,"fraction":0.4},)"
                                  R"({"celsius":90,"fraction":1}]})";
    ASSERT_TRUE(FanCurve::fromJSON(unordered)) << "the structure decodes";
    EXPECT_FALSE(FanCurve::fromStoredJSON(unordered)) << "but is not fit to steer by";
    EXPECT_FALSE(FanCurve::fromStoredJSON(R"({"points":[{"celsius":1e400,"fraction":0},{"celsius":50,"fraction":0.5},)"
                                          R"({"celsius":60,"fraction":1}]})"));
    EXPECT_EQ(FanCurve::fromStoredJSON(json), FanCurve::cool());
    for (const char* bad : {"", "[]", R"({"points":3})", R"({"points":[{"celsius":"40","fraction":0}]})",
                            R"({"points":[{"celsius":40}]})", R"({"points":[{"celsius":NaN,"fraction":0}]})"})
        EXPECT_FALSE(FanCurve::fromJSON(bad)) << bad;
}

TEST(FanCurvePreset, CurvesTitlesAndMatching)
{
    EXPECT_EQ(curve(FanCurvePreset::quiet), FanCurve::quiet());
    EXPECT_FALSE(curve(FanCurvePreset::custom));
    EXPECT_EQ(matchingPreset(FanCurve::cool()), FanCurvePreset::cool);
    FanCurve nudged = FanCurve::cool();
    nudged.points[2].fraction += 0.01;
    EXPECT_EQ(matchingPreset(nudged), FanCurvePreset::custom);
    EXPECT_EQ(title(FanCurvePreset::balanced), "Balanced");
    EXPECT_EQ(fromRawValue<FanCurvePreset>("quiet"), FanCurvePreset::quiet);
    EXPECT_FALSE(fromRawValue<FanCurvePreset>("Quiet"));
}

TEST(FanMode, KindsDurationsAndReasons)
{
    EXPECT_EQ(FanMode::automatic().kind(), FanModeKind::automatic);
    EXPECT_EQ(FanMode::manual({{0, 2000}}).kind(), FanModeKind::manual);
    EXPECT_EQ(FanMode::max(Date::fromTimeIntervalSince1970(5)).kind(), FanModeKind::max);
    EXPECT_EQ(FanMode::curve(FanCurve::quiet()).kind(), FanModeKind::curve);
    EXPECT_EQ(FanMode::manual({{0, 2000}}), FanMode::manual({{0, 2000}}));
    EXPECT_NE(FanMode::manual({{0, 2000}}), FanMode::manual({{1, 2000}}));
    EXPECT_NE(FanMode::curve(FanCurve::quiet()), FanMode::curve(FanCurve::cool()));

    EXPECT_FALSE(fanMaxDurationFromRaw(45));
    EXPECT_EQ(fanMaxDurationFromRaw(30), FanMaxDuration::thirty);
    EXPECT_EQ(title(FanMaxDuration::sixty), "60 min");
    EXPECT_EQ(seconds(FanMaxDuration::fifteen), 900);
    EXPECT_EQ(title(FanModeKind::max), "Max");
    EXPECT_EQ(fromRawValue<FanModeKind>("curve"), FanModeKind::curve);

    EXPECT_FALSE(message(FanReleaseReason::userChoice));
    EXPECT_FALSE(message(FanReleaseReason::sleep));
    EXPECT_EQ(message(FanReleaseReason::helperUnavailable), "Back to Automatic: helper not responding.");
    EXPECT_EQ(message(FanReleaseReason::maxFinished), "Max finished. Back to Automatic.");
}

}  // namespace
}  // namespace zentrol

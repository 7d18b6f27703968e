#include <gtest/gtest.h>

#include <limits>

#include "core/status/ChartGeometry.h"
#include "core/status/ChartHistory.h"

namespace zentrol {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(ChartGeometry, NiceCeiling)
{
    const std::tuple<double, double, double> cases[] = {
        {0.8, 0, 1}, {3, 0, 5}, {45, 0, 50}, {100, 0, 100}, {101, 0, 200}, {inf, 20, 20}, {3, 40, 50}, {nan, 7, 10},
    };
    for (const auto& [largest, floor, top] : cases) EXPECT_EQ(ChartGeometry::niceCeiling(largest, floor), top) << largest;
    const double tiny = ChartGeometry::niceCeiling(0, 0);
    EXPECT_GT(tiny, 0);
    EXPECT_LT(tiny, 1e-11);
    EXPECT_GT(ChartGeometry::niceCeiling(-inf, nan), 0);
    EXPECT_EQ(ChartGeometry::niceCeiling(3, nan), 5) << "a NaN floor is ignored";
}

TEST(ChartGeometry, Points)
{
    using P = std::vector<ChartPoint>;
    EXPECT_EQ(ChartGeometry::points({0, 50, 100}, std::nullopt, 100, 50, 100, 2), (P{{0, 48}, {50, 25}, {100, 2}}));
    const P rightAligned = ChartGeometry::points({0, 50, 100}, 5, 100, 50, 100, 2);
    ASSERT_EQ(rightAligned.size(), 3u);
    EXPECT_EQ(rightAligned[0].x, 50);
    EXPECT_EQ(rightAligned[1].x, 75);
    EXPECT_EQ(rightAligned[2].x, 100);
    EXPECT_EQ(ChartGeometry::points({7}, std::nullopt, 100, 50, 100, 0), (P{{100, 46.5}}));
    // Above the scale at the top inset; negative and NaN at the bottom.
    EXPECT_EQ(ChartGeometry::points({150, -10, nan}, std::nullopt, 100, 50, 100, 2), (P{{0, 2}, {50, 48}, {100, 48}}));
    EXPECT_TRUE(ChartGeometry::points({1, 2}, std::nullopt, 0, 50, 100, 2).empty());
    EXPECT_TRUE(ChartGeometry::points({1, 2}, std::nullopt, 100, -1, 100, 2).empty());
    EXPECT_TRUE(ChartGeometry::points({}, std::nullopt, 100, 50, 100, 2).empty());
    for (const ChartPoint& p : ChartGeometry::points({0, 50, 100}, std::nullopt, 100, 10, 100, 8)) EXPECT_EQ(p.y, 8);
    // A zero scale counts as tiny: every positive value sits at the top.
    EXPECT_EQ(ChartGeometry::points({1}, 2, 10, 10, 0, 0), (P{{10, 0}}));
}

TEST(ChartGeometry, SmoothCurveNeverOvershoots)
{
    const auto curves = ChartGeometry::smoothCurve({{0, 0}, {10, 10}, {20, 0}}, 0.5);
    ASSERT_EQ(curves.size(), 2u);
    const auto near = [](ChartPoint p, double x, double y) { return std::abs(p.x - x) < 0.01 && std::abs(p.y - y) < 0.01; };
    EXPECT_EQ(curves[0].to, (ChartPoint{10, 10}));
    EXPECT_TRUE(near(curves[0].control1, 1.67, 1.67));
    EXPECT_TRUE(near(curves[0].control2, 6.67, 10));
    EXPECT_EQ(curves[1].to, (ChartPoint{20, 0}));
    EXPECT_TRUE(near(curves[1].control1, 13.33, 10));
    EXPECT_TRUE(near(curves[1].control2, 18.33, 1.67));
    for (const ChartCurve& c : curves) {
        EXPECT_LE(c.control1.y, 10);
        EXPECT_LE(c.control2.y, 10);
    }

    EXPECT_TRUE(ChartGeometry::smoothCurve({{1, 1}}, 0.5).empty());
    const auto line = ChartGeometry::smoothCurve({{0, 0}, {30, 15}}, 0.5);
    ASSERT_EQ(line.size(), 1u);
    for (ChartPoint c : {line[0].control1, line[0].control2}) EXPECT_DOUBLE_EQ(c.y, c.x / 2) << "on the straight line";

    // A spike between flat stretches: the clamp keeps every control between its ends.
    const auto spike = ChartGeometry::smoothCurve({{0, 40}, {10, 40}, {20, 0}, {30, 40}, {40, 40}}, 0.5);
    for (size_t i = 0; i < spike.size(); ++i) {
        const double from = i == 0 ? 40 : spike[i - 1].to.y;
        const double lo = std::min(from, spike[i].to.y), hi = std::max(from, spike[i].to.y);
        for (ChartPoint c : {spike[i].control1, spike[i].control2}) {
            EXPECT_GE(c.y, lo);
            EXPECT_LE(c.y, hi);
        }
    }
}

TEST(ChartLength, TitlesAndCounts)
{
    EXPECT_EQ(title(ChartLength::twoMinutes), "2 min");
    EXPECT_EQ(caption(ChartLength::fifteenMinutes), "Last 15 minutes");
    EXPECT_EQ(seconds(ChartLength::fiveMinutes), 300);
    EXPECT_FALSE(usesChartHistory(ChartLength::twoMinutes));
    EXPECT_TRUE(usesChartHistory(ChartLength::fiveMinutes));
    EXPECT_EQ(chartLengthFromRaw(900), ChartLength::fifteenMinutes);
    EXPECT_EQ(chartLengthFromRaw(60), std::nullopt);

    EXPECT_EQ(pointCount(ChartLength::twoMinutes, 2), 60);
    EXPECT_EQ(pointCount(ChartLength::twoMinutes, 1), 120);
    EXPECT_EQ(pointCount(ChartLength::twoMinutes, 5), 24);
    EXPECT_EQ(pointCount(ChartLength::twoMinutes, 0.1), 240);
    EXPECT_EQ(pointCount(ChartLength::twoMinutes, 1000), 2);
    EXPECT_EQ(pointCount(ChartLength::twoMinutes, nan), 240);
    for (double interval : {0.5, 2.0, 5.0}) {
        EXPECT_EQ(pointCount(ChartLength::fiveMinutes, interval), 60);
        EXPECT_EQ(pointCount(ChartLength::fifteenMinutes, interval), 180);
    }
}

const Date t0 = Date::fromTimeIntervalSince1970(1'700'000'000);

SystemHistoryPoint pointAt(double seconds, int64_t tick = 0)
{
    SystemHistoryPoint p;
    p.tick = tick;
    p.date = t0.addingTimeInterval(seconds);
    return p;
}

std::vector<double> storedSeconds(const ChartHistory& history)
{
    std::vector<double> out;
    for (const auto& p : history.storedPoints().elements()) out.push_back(p.date - t0);
    return out;
}

TEST(ChartHistory, Thinning)
{
    ChartHistory everySecond;
    std::vector<double> saidKept;
    for (int t = 0; t <= 10; ++t)
        if (everySecond.append(pointAt(t))) saidKept.push_back(t);
    EXPECT_EQ(storedSeconds(everySecond), (std::vector<double>{0, 5, 10}));
    EXPECT_EQ(saidKept, storedSeconds(everySecond)) << "append says which points it kept";

    ChartHistory wide;
    for (int i = 0; i < 4; ++i) wide.append(pointAt(i * 4.3));
    EXPECT_EQ(wide.storedPoints().count(), 4);

    ChartHistory narrow;
    for (int i = 0; i < 5; ++i) narrow.append(pointAt(i * 4.2));
    const auto kept = storedSeconds(narrow);
    ASSERT_EQ(kept.size(), 3u) << "every other point";
    EXPECT_NEAR(kept[1], 8.4, 1e-6);
    EXPECT_NEAR(kept[2], 16.8, 1e-6);

    ChartHistory back;
    back.append(pointAt(100));
    back.append(pointAt(110));
    EXPECT_TRUE(back.append(pointAt(50)));
    EXPECT_EQ(storedSeconds(back), (std::vector<double>{50})) << "the clock went back";

    ChartHistory full;
    for (int i = 0; i < 181; ++i) full.append(pointAt(i * 5));
    EXPECT_EQ(full.storedPoints().count(), 180);
    EXPECT_EQ(storedSeconds(full).front(), 5);
    full.clear();
    EXPECT_TRUE(full.storedPoints().isEmpty());
}

TEST(ChartHistory, PointsOfASpan)
{
    ChartHistory history;
    for (int t = 0; t <= 1000; t += 5) history.append(pointAt(t));
    const std::vector<SystemHistoryPoint> live{pointAt(999, 1), pointAt(1001, 2)};

    const auto five = history.points(ChartLength::fiveMinutes, live, t0.addingTimeInterval(1001));
    EXPECT_EQ(five.front().date - t0, 705) << "from now − 300 s";
    EXPECT_EQ(five.back(), live.back()) << "the newest live point is appended";
    EXPECT_EQ(five.size(), 61u) << "705 … 1000 every 5 s, then the live point";

    const auto two = history.points(ChartLength::twoMinutes, live, t0.addingTimeInterval(1001));
    EXPECT_EQ(two, live);
    EXPECT_TRUE(history.points(ChartLength::twoMinutes, live, t0.addingTimeInterval(1200)).empty());

    ChartHistory empty;
    EXPECT_EQ(empty.points(ChartLength::fiveMinutes, live, t0.addingTimeInterval(1001)),
              (std::vector<SystemHistoryPoint>{live.back()}));
    EXPECT_TRUE(empty.points(ChartLength::fifteenMinutes, {}, t0).empty());

    // The same date as the last kept point is not added twice.
    const auto same = history.points(ChartLength::fifteenMinutes, {pointAt(1000, 9)}, t0.addingTimeInterval(1000));
    EXPECT_EQ(same.back().date - t0, 1000);
    EXPECT_EQ(same.back().tick, 0);
    EXPECT_EQ(same.size(), 180u);
}

}  // namespace
}  // namespace zentrol

#include <gtest/gtest.h>

#include <limits>

#include "core/system/FanLease.h"
#include "core/system/FanLimits.h"
#include "core/system/FanPlanner.h"
#include "core/system/FanWritePlan.h"
#include "core/system/FanWriteThrottle.h"
#include "core/system/SMCFanKeys.h"

namespace zentrol {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
const Date now = Date::fromTimeIntervalSince1970(1'700'000'000);

const FanReading fanA{0, 1500, 1200.0, 6000.0};
const FanReading fanNoLimits{1, 0, 0.0, 0.0};

FanPlan plan(const FanMode& mode, std::vector<FanReading> fans, std::optional<double> c, std::optional<Date> readAt)
{
    return FanPlanner::plan(mode, fans, c, readAt, now);
}

FanPlan automatic(FanReleaseReason r) { return FanPlan::automatic(r); }

TEST(FanLimits, ValidatesAndMaps)
{
    EXPECT_EQ(FanLimits::validated(1200.0, 6000.0), (FanLimits{1200, 6000}));
    EXPECT_EQ(FanLimits::validated(0.0, 12000.0), (FanLimits{0, 12000}));
    const std::pair<std::optional<double>, std::optional<double>> invalid[] = {
        {std::nullopt, 6000.0}, {1200.0, std::nullopt}, {-1.0, 6000.0}, {0.0, 0.0},
        {6000.0, 6000.0},       {1200.0, 12001.0},      {nan, 6000.0},  {1200.0, inf},
    };
    for (const auto& [min, max] : invalid) EXPECT_FALSE(FanLimits::validated(min, max));
    EXPECT_EQ(FanLimits::from(fanA), (FanLimits{1200, 6000}));

    const FanLimits l{1200, 6000};
    EXPECT_EQ(l.clamp(9000), 6000);
    EXPECT_EQ(l.clamp(nan), 1200);
    EXPECT_EQ(l.rpm(0.15), 1920);
    EXPECT_EQ(l.rpm(2), 6000);
    EXPECT_EQ(l.rpm(nan), 1200);
    EXPECT_EQ(l.fraction(3600), 0.5);
    EXPECT_EQ(l.fraction(100), 0);
    EXPECT_EQ(l.fraction(inf), 0);
}

TEST(FanPlanner, ControlTemperatureIsTheHotterOfCPUAndGPU)
{
    EXPECT_FALSE(FanPlanner::controlCelsius(std::nullopt));
    EXPECT_FALSE(FanPlanner::controlCelsius(SensorSnapshot({{"m", "Memory", SensorGroup::memory, 90}}, {})));
    const SensorSnapshot s({{"c", "CPU", SensorGroup::cpu, 60}, {"g", "GPU", SensorGroup::gpu, 72},
                            {"b", "Battery", SensorGroup::battery, 99}},
                           {});
    EXPECT_EQ(FanPlanner::controlCelsius(s), 72);
}

TEST(FanPlanner, FallsBackToAutomatic)
{
    using R = FanReleaseReason;
    const FanMode manual = FanMode::manual({});
    EXPECT_EQ(plan(FanMode::automatic(), {fanA}, 50, now), automatic(R::userChoice));
    EXPECT_EQ(plan(FanMode::max(now), {fanA}, std::nullopt, std::nullopt), automatic(R::maxFinished));
    EXPECT_EQ(plan(manual, {fanA}, std::nullopt, now), automatic(R::temperatureUnavailable));
    EXPECT_EQ(plan(manual, {fanA}, nan, now), automatic(R::temperatureUnavailable));
    EXPECT_EQ(plan(manual, {fanA}, 50, std::nullopt), automatic(R::temperatureUnavailable));
    EXPECT_EQ(plan(manual, {fanA}, 50, now + -15.5), automatic(R::temperatureUnavailable));
    EXPECT_EQ(plan(manual, {fanA}, 50, now + 20), automatic(R::temperatureUnavailable));
    EXPECT_EQ(plan(FanMode::max(now + 60), {fanA}, 50, now + -15.5), automatic(R::temperatureUnavailable));
    EXPECT_TRUE(plan(manual, {fanA}, 50, now + -15).asTargets()) << "exactly 15 s old is still used";
    EXPECT_EQ(plan(manual, {fanNoLimits}, 50, now), automatic(R::noLimits));
    EXPECT_EQ(plan(manual, {}, 50, now), automatic(R::noLimits));
}

TEST(FanPlanner, TargetsByMode)
{
    const FanReading fanB{2, 2000, 1000.0, 4000.0};
    EXPECT_EQ(plan(FanMode::manual({{0, 9000}}), {fanA, fanB, fanNoLimits}, 94.9, now),
              FanPlan::targets({{0, 6000}, {2, 1000}}, false));
    EXPECT_EQ(plan(FanMode::manual({{0, nan}}), {fanA}, 50, now), FanPlan::targets({{0, 1200}}, false));
    EXPECT_EQ(plan(FanMode::manual({{0, 2000}}), {fanA, fanNoLimits}, 95.0, now),
              FanPlan::targets({{0, 6000}}, true));
    EXPECT_EQ(plan(FanMode::max(now + 60), {fanA, fanB}, 50, now), FanPlan::targets({{0, 6000}, {2, 4000}}, false));
    EXPECT_EQ(plan(FanMode::curve(FanCurve::balanced()), {fanA}, 55, now), FanPlan::targets({{0, 1920}}, false));
    EXPECT_EQ(plan(FanMode::curve(FanCurve{}), {fanA}, 55, now), FanPlan::targets({{0, 6000}}, false))
        << "a curve without points reads as full speed";
}

TEST(FanWriteThrottle, SkipsSmallChangesUntilTheIntervalPasses)
{
    FanWriteThrottle t;
    EXPECT_TRUE(t.shouldWrite(0, 2000, now));
    t.record(0, 2000, now);
    EXPECT_FALSE(t.shouldWrite(0, 2049, now + 3));
    EXPECT_FALSE(t.shouldWrite(0, 1951, now + 3)) << "either way";
    EXPECT_TRUE(t.shouldWrite(0, 2050, now + 3));
    EXPECT_TRUE(t.shouldWrite(0, 1950, now + 3));
    t.record(0, 2050, now + 3);
    EXPECT_FALSE(t.shouldWrite(0, 2020, now + 12.9));
    EXPECT_TRUE(t.shouldWrite(0, 2020, now + 13));
    EXPECT_TRUE(t.shouldWrite(0, 2050, now + 2)) << "the clock went back";
    EXPECT_TRUE(t.shouldWrite(1, 2050, now + 4)) << "another fan";
    t.reset();
    EXPECT_TRUE(t.shouldWrite(0, 2050, now + 4));
}

TEST(FanLease, LengthIsClamped)
{
    EXPECT_EQ(FanLease(0.2, now).expiry, now + 1);
    EXPECT_EQ(FanLease(600, now).expiry, now + 60);
    EXPECT_EQ(FanLease(nan, now).expiry, now + 30);
    EXPECT_EQ(FanLease(-inf, now).expiry, now + 30);
    EXPECT_EQ(FanLease(12.5, now).expiry, now + 12.5);
    const FanLease lease(10, now);
    EXPECT_FALSE(lease.isExpired(now + 9.9));
    EXPECT_TRUE(lease.isExpired(now + 10));
}

TEST(FanWritePlan, ForceSteps)
{
    const FanLimits limits{1200, 6000};
    const FanKeyAvailability withUnlock{"F1Md", false, true, true};
    EXPECT_EQ(FanWritePlan::forceSteps(1, withUnlock, false, 2500, limits),
              (std::vector{SMCWrite::value("Ftst", 1), SMCWrite::modeConfirmed("F1Md", 1),
                           SMCWrite::value("F1Tg", 2500)}));
    EXPECT_EQ(FanWritePlan::forceSteps(1, withUnlock, true, 2500, limits),
              (std::vector{SMCWrite::modeConfirmed("F1Md", 1), SMCWrite::value("F1Tg", 2500)}));
    EXPECT_EQ(FanWritePlan::forceSteps(0, {"F0md", true, false, true}, false, 2500, limits),
              (std::vector{SMCWrite::value("F0md", 1), SMCWrite::value("F0Tg", 2500)}));
    EXPECT_EQ(FanWritePlan::forceSteps(2, {std::nullopt, true, true, true}, false, 2500, limits),
              (std::vector{SMCWrite::forceBit(2, true), SMCWrite::value("F2Tg", 2500)}));
    EXPECT_FALSE(FanWritePlan::forceSteps(0, {std::nullopt, false, true, true}, false, 2500, limits));
    EXPECT_FALSE(FanWritePlan::forceSteps(0, {"F0Md", true, true, false}, false, 2500, limits));
    for (double bad : {-1.0, nan, inf}) EXPECT_FALSE(FanWritePlan::forceSteps(0, withUnlock, false, bad, limits));
}

TEST(FanWritePlan, TargetsAreClampedIntoTheFanLimits)
{
    const FanLimits limits{1200, 6000};
    const auto high = FanWritePlan::forceSteps(0, {"F0Md", false, false, true}, false, 90000, limits);
    ASSERT_TRUE(high);
    EXPECT_EQ(high->back(), SMCWrite::value("F0Tg", 6000));
    const auto low = FanWritePlan::forceSteps(0, {std::nullopt, true, false, true}, false, 0, limits);
    ASSERT_TRUE(low);
    EXPECT_EQ(low->back(), SMCWrite::value("F0Tg", 1200));
    EXPECT_EQ(FanWritePlan::retargetSteps(3, 7000, limits), std::vector{SMCWrite::value("F3Tg", 6000)});
    EXPECT_FALSE(FanWritePlan::retargetSteps(3, nan, limits));
}

TEST(FanWritePlan, RestoreStepsGoInFanOrderAndClearTheUnlockLast)
{
    auto keys = [](int64_t fan) -> FanKeyAvailability {
        if (fan == 1) return {std::nullopt, false, true, true};  // no way to force: nothing to undo
        if (fan == 2) return {std::nullopt, true, true, true};
        return {SMCFanKeys::modeKeyUpper(fan), true, true, true};
    };
    EXPECT_EQ(FanWritePlan::restoreSteps({2, 0, 1, 2}, keys, true, {}),
              (std::vector{SMCWrite::value("F0Md", 0), SMCWrite::forceBit(2, false), SMCWrite::value("Ftst", 0)}));
    EXPECT_EQ(FanWritePlan::restoreSteps({0}, keys, true, {3}), std::vector{SMCWrite::value("F0Md", 0)});
    EXPECT_EQ(FanWritePlan::restoreSteps({0}, keys, false, {}), std::vector{SMCWrite::value("F0Md", 0)});
    EXPECT_EQ(FanWritePlan::restoreSteps({}, keys, true, {}), std::vector{SMCWrite::value("Ftst", 0)});
}

TEST(FanWritePlan, SettingBits)
{
    EXPECT_EQ(FanWritePlan::settingBit(0b0101, 1, true), 0b0111);
    EXPECT_EQ(FanWritePlan::settingBit(0b0101, 2, false), 0b0001);
    EXPECT_EQ(FanWritePlan::settingBit(0x8000, 15, false), 0);
    EXPECT_EQ(FanWritePlan::settingBit(0b0101, 16, true), 0b0101);
    EXPECT_EQ(FanWritePlan::settingBit(0b0101, -1, true), 0b0101);
}

TEST(FanWritePlan, AFailedUnlockWriteKeepsThePreviousState)
{
    const auto clear = SMCWrite::value("Ftst", 0), set = SMCWrite::value("Ftst", 1);
    EXPECT_FALSE(FanWritePlan::unlockSetAfter(clear, true, true));
    EXPECT_TRUE(FanWritePlan::unlockSetAfter(clear, false, true)) << "still set: the next restore clears it again";
    EXPECT_TRUE(FanWritePlan::unlockSetAfter(set, true, false));
    EXPECT_FALSE(FanWritePlan::unlockSetAfter(set, false, false));
    EXPECT_TRUE(FanWritePlan::unlockSetAfter(SMCWrite::value("F0Md", 0), true, true)) << "other keys change nothing";
    EXPECT_FALSE(FanWritePlan::unlockSetAfter(SMCWrite::forceBit(0, true), true, false));
}

}  // namespace
}  // namespace zentrol

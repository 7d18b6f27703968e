#include "halvora/SoftMotion.h"

#include <gtest/gtest.h>

#include "halvora/SoftAnimatedValue.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

using test::advanceClock;

TEST(SoftAnimatedValue, FollowsTheCurveOnTheAnimationClock)
{
    SoftAnimatedValue value(0);
    value.animateTo(1, SoftMotionCurve::easeOut(0.2));
    advanceClock(0.1);
    EXPECT_GT(value.value(), 0.5);
    EXPECT_LT(value.value(), 1);
    advanceClock(0.2);
    EXPECT_DOUBLE_EQ(value.value(), 1);
    EXPECT_FALSE(value.isAnimating());
}

TEST(SoftAnimatedValue, WaitsForItsDelay)
{
    SoftAnimatedValue value(0);
    value.animateTo(1, SoftMotionCurve::easeInOut(0.15), 0.3);
    advanceClock(0.15);
    EXPECT_DOUBLE_EQ(value.value(), 0);
    advanceClock(0.5);
    EXPECT_DOUBLE_EQ(value.value(), 1);
}

}  // namespace
}  // namespace zentrol

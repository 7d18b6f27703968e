// Start times for assertions the platform reports without one.
#include <gtest/gtest.h>

#include "core/system/AssertionStartTracker.h"

namespace zentrol {
namespace {

const Date t0 = Date::fromTimeIntervalSince1970(1'700'000'000);

PowerAssertion inhibitor(int32_t pid, const char* reason)
{
    PowerAssertion a;
    a.pid = pid;
    a.type = "PreventUserIdleDisplaySleep";
    a.effect = PowerAssertionEffect::preventsDisplaySleep;
    a.reason = reason;
    return a;
}

TEST(AssertionStartTracker, FirstSightingIsTheStartAndStaysSo)
{
    AssertionStartTracker tracker;
    const auto noStart = [](int32_t) -> std::optional<Date> { return std::nullopt; };
    auto first = tracker.stamp({inhibitor(40, "Rendering video")}, t0, noStart);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].since, t0);
    auto later = tracker.stamp({inhibitor(40, "Rendering video")}, t0 + 90, noStart);
    EXPECT_EQ(later[0].since, t0) << "the start must not move with each read, or no duration ever shows";
    EXPECT_EQ(first, later) << "equal reads stay equal";
}

TEST(AssertionStartTracker, ALaterProcessStartWinsAndAReleasedAssertionStartsAnew)
{
    AssertionStartTracker tracker;
    std::optional<Date> processStart = t0 + -500.0;
    const auto start = [&](int32_t) { return processStart; };
    EXPECT_EQ(tracker.stamp({inhibitor(40, "Backup")}, t0, start)[0].since, t0)
        << "the holder started long before: all we know is when we first saw it";

    processStart = t0 + 60;  // the pid now names a newer process
    EXPECT_EQ(tracker.stamp({inhibitor(40, "Backup")}, t0 + 100, start)[0].since, t0 + 60);

    tracker.stamp({}, t0 + 200, start);
    EXPECT_EQ(tracker.stamp({inhibitor(40, "Backup")}, t0 + 300, start)[0].since, t0 + 300);
}

TEST(AssertionStartTracker, AReportedStartIsKeptAndTwinsAreTrackedApart)
{
    AssertionStartTracker tracker;
    const auto noStart = [](int32_t) -> std::optional<Date> { return std::nullopt; };
    PowerAssertion reported = inhibitor(7, "Reported");
    reported.since = t0 + -1000.0;
    tracker.stamp({inhibitor(9, "Twin")}, t0, noStart);
    const auto out = tracker.stamp({reported, inhibitor(9, "Twin"), inhibitor(9, "Twin")}, t0 + 10, noStart);
    EXPECT_EQ(out[0].since, t0 + -1000.0);
    EXPECT_EQ(out[1].since, t0);
    EXPECT_EQ(out[2].since, t0 + 10) << "the second of two identical inhibitors was first seen now";
}

}  // namespace
}  // namespace zentrol

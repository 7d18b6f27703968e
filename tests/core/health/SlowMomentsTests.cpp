#include <gtest/gtest.h>

#include "core/health/TimelineInsights.h"

namespace zentrol {
namespace {

const Date t0 = Date::fromTimeIntervalSince1970(1'700'000'000);
constexpr float MiB = 1048576.0f;

TimelineSample sample(double at, float cpu, float peak, uint8_t pressure = 1, uint8_t thermal = 0, float read = 0,
                      float write = 0)
{
    return TimelineSample(t0.addingTimeInterval(at), 60, cpu, peak, 0.5f, pressure, thermal, std::nullopt, 0, 0, read,
                          write, std::nullopt);
}

TEST(TimelineInsights, Score)
{
    EXPECT_EQ(TimelineInsights::score(sample(0, 0.5f, 0.9f)), static_cast<double>(0.9f * 0.8f));
    EXPECT_EQ(TimelineInsights::score(sample(0, 0.8f, 0.9f)), static_cast<double>(0.8f));
    EXPECT_NEAR(TimelineInsights::score(sample(0, 0, 0, 1, 0, 100 * MiB)), 0.1, 1e-9);
    EXPECT_NEAR(TimelineInsights::score(sample(0, 0, 0, 1, 0, 300 * MiB, 100 * MiB)), 0.2, 1e-9);
    EXPECT_NEAR(TimelineInsights::score(sample(0, 0, 0, 1, 2)), 0.3, 1e-9);
    EXPECT_EQ(TimelineInsights::score(sample(0, 0, 0, 1, 200)), 0) << "a damaged thermal byte is not strain";
}

// The stored byte is the kernel's level, 1 being normal: a normal reading
// adds nothing and names no reason, so a calm 30 % moment stays below the cut.
TEST(TimelineInsights, NormalMemoryPressureIsNoStrain)
{
    struct Case {
        uint8_t pressure;
        double weight;
        const char* reason;
    };
    const Case cases[] = {{0, 0, nullptr}, {1, 0, nullptr}, {2, 0.5, "Memory pressure Warning"},
                          {4, 1.0, "Memory pressure Critical"}, {3, 0, nullptr}};
    for (const Case& c : cases) {
        const SlowMoment moment{t0, 0, sample(0, 0, 0, c.pressure)};
        EXPECT_NEAR(TimelineInsights::score(moment.sample), c.weight, 1e-9) << int(c.pressure);
        const auto reasons = moment.reasons();
        if (c.reason) EXPECT_EQ(reasons, (std::vector<std::string>{c.reason})) << int(c.pressure);
        else EXPECT_EQ(reasons, (std::vector<std::string>{"Busy"})) << int(c.pressure);
    }
    EXPECT_TRUE(TimelineInsights::slowMoments({sample(0, 0.3f, 0.3f, 1)}, 5, 3600, 0.55).empty());
}

TEST(TimelineInsights, ChoosingMoments)
{
    // Exactly at the minimum score is a candidate.
    const TimelineSample atCut = sample(0, 0.55f, 0.55f);
    EXPECT_EQ(TimelineInsights::slowMoments({atCut}, 5, 60, TimelineInsights::score(atCut)).size(), 1u);

    const auto high = sample(0, 0.9f, 0.9f);
    const auto lower = sample(1800, 0.8f, 0.8f);
    auto taken = TimelineInsights::slowMoments({lower, high}, 5, 3600, 0.55);
    ASSERT_EQ(taken.size(), 1u) << "30 minutes apart with a 1-hour spacing";
    EXPECT_EQ(taken[0].sample, high);
    EXPECT_EQ(taken[0].date, high.date);

    const auto hourLater = sample(3600, 0.8f, 0.8f);
    taken = TimelineInsights::slowMoments({hourLater, high}, 5, 3600, 0.55);
    ASSERT_EQ(taken.size(), 2u) << "exactly one hour apart";
    EXPECT_EQ(taken[0].sample, high);

    const auto earlyTwin = sample(0, 0.7f, 0.7f);
    const auto lateTwin = sample(600, 0.7f, 0.7f);
    taken = TimelineInsights::slowMoments({earlyTwin, lateTwin}, 5, 3600, 0.55);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].sample, lateTwin) << "equal scores: the later first";

    EXPECT_TRUE(TimelineInsights::slowMoments({high}, 0, 60, 0.55).empty());
    EXPECT_TRUE(TimelineInsights::slowMoments({sample(0, 0.1f, 0.1f)}, 5, 60, 0.55).empty());

    std::vector<TimelineSample> many;
    for (int i = 0; i < 10; ++i) many.push_back(sample(i * 7200, 0.6f + i * 0.01f, 0.6f));
    taken = TimelineInsights::slowMoments(many, 3, 3600, 0.55);
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_GT(taken[0].score, taken[1].score);
    EXPECT_GT(taken[1].score, taken[2].score);
}

TEST(SlowMoment, Reasons)
{
    const auto reasons = [](const TimelineSample& s) { return SlowMoment{s.date, 0, s}.reasons(); };
    using R = std::vector<std::string>;
    EXPECT_EQ(reasons(sample(0, 0, 0.6f)), (R{"CPU 60%"}));
    EXPECT_EQ(reasons(sample(0, 0, 0.59f)), (R{"Busy"}));
    EXPECT_EQ(reasons(sample(0, 0, 0, 1, 0, 150 * MiB, 50 * MiB)), (R{"Heavy disk I/O"}));
    EXPECT_EQ(reasons(sample(0, 0, 0, 1, 0, 150 * MiB, 49 * MiB)), (R{"Busy"}));
    EXPECT_EQ(reasons(sample(0, 0.5f, 0.95f, 2, 1, 300 * MiB)),
              (R{"CPU 95%", "Memory pressure Warning", "Thermal Fair", "Heavy disk I/O"}));
    EXPECT_EQ(reasons(sample(0, 0, 0, 1, 3)), (R{"Thermal Critical"}));
}

}  // namespace
}  // namespace zentrol

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/history/TimelineDownsampler.h"
#include "core/history/TimelineZoom.h"
#include "tests/core/history/HistoryTestSupport.h"

namespace zentrol {
namespace {

using test::sampleAt;
using test::utc;

TEST(TimelineZoom, WindowsAndBuckets)
{
    struct Case {
        TimelineZoom zoom;
        const char* raw;
        double seconds;
        int buckets;
        const char* label;
    };
    const Case cases[] = {{TimelineZoom::hour, "hour", 3600, 360, "1 h"},
                          {TimelineZoom::day, "day", 86400, 288, "24 h"},
                          {TimelineZoom::week, "week", 604800, 336, "7 d"},
                          {TimelineZoom::month, "month", 2592000, 360, "30 d"}};
    for (const Case& c : cases) {
        EXPECT_EQ(fromRawValue<TimelineZoom>(c.raw), c.zoom);
        EXPECT_EQ(seconds(c.zoom), c.seconds);
        EXPECT_EQ(bucketCount(c.zoom), c.buckets);
        EXPECT_EQ(label(c.zoom), c.label);
    }
    EXPECT_FALSE(fromRawValue<TimelineZoom>("year"));
}

TEST(TimelineDownsampler, SeriesEdges)
{
    const Date start = utc(2025, 3, 4, 10);
    const Date end = start + 3600;
    const std::vector<TimelineSample> samples{sampleAt(start, 0, 0.3f), sampleAt(end, 5, 0.9f)};
    EXPECT_TRUE(TimelineDownsampler::series(samples, start, end, 0).empty());
    EXPECT_TRUE(TimelineDownsampler::series(samples, start, start, 10).empty());

    const auto series = TimelineDownsampler::series(samples, start, end, 360);
    ASSERT_EQ(series.size(), 1u) << "the sample exactly at the end belongs to no bucket";
    EXPECT_EQ(series[0].date, start + 5.0);
    EXPECT_EQ(series[0].span, 10.0f);
    EXPECT_FLOAT_EQ(series[0].cpu, 0.3f) << "a span of 0 still weighs a millisecond";
}

TEST(TimelineDownsampler, BucketAveragesByTimeAndTakesMaxima)
{
    const Date start = utc(2025, 3, 4, 10);
    TimelineSample a = sampleAt(start + 1, 1, 0.2f);
    TimelineSample b = sampleAt(start + 2, 3, 0.8f);
    TimelineSample c = sampleAt(start + 3, 1, 0.5f);
    a.cpuPeak = 0.95f;
    a.pressure = 1, b.pressure = 4, c.pressure = 2;
    a.thermal = 0, b.thermal = 2, c.thermal = 1;
    b.gpu = 0.6f;
    const auto two = TimelineDownsampler::series({a, b}, start, start + 60, 1);
    ASSERT_EQ(two.size(), 1u);
    EXPECT_FLOAT_EQ(two[0].cpu, 0.65f);
    EXPECT_FLOAT_EQ(two[0].cpuPeak, 0.95f);
    const auto three = TimelineDownsampler::series({a, b, c}, start, start + 60, 1);
    EXPECT_EQ(three[0].pressure, 4);
    EXPECT_EQ(three[0].thermal, 2);
    EXPECT_EQ(three[0].gpu, 0.6f) << "only the sample with a GPU figure counts for it";
    EXPECT_FALSE(three[0].batteryWatts);
}

TEST(TimelineDownsampler, SeriesOnlyHasBucketsWithData)
{
    const Date end = utc(2025, 3, 4, 11);
    std::vector<TimelineSample> samples;
    for (Date d = end + -600.0; d < end; d = d + 5) samples.push_back(sampleAt(d, 5));
    const auto series = TimelineDownsampler::series(samples, end + -3600.0, end, 360);
    EXPECT_EQ(series.size(), 60u);
    EXPECT_GE(series.front().date, end + -600.0);
}

TEST(TimelineDownsampler, RollUp)
{
    const std::vector<TimelineSample> three{sampleAt(utc(2025, 3, 4, 10, 0, 5), 5),
                                            sampleAt(utc(2025, 3, 4, 10, 0, 35), 5),
                                            sampleAt(utc(2025, 3, 4, 10, 1, 10), 5)};
    const auto minutes = TimelineDownsampler::downsample(three, 60);
    ASSERT_EQ(minutes.size(), 2u);
    EXPECT_EQ(minutes[0].date, utc(2025, 3, 4, 10, 0, 30));
    EXPECT_EQ(minutes[1].date, utc(2025, 3, 4, 10, 1, 30));
    EXPECT_EQ(minutes[0].span, 60.0f);
    EXPECT_EQ(minutes[1].span, 60.0f);

    EXPECT_EQ(TimelineDownsampler::downsample(three, 0), three);
    EXPECT_EQ(TimelineDownsampler::downsample(three, -60), three);

    const TimelineSample archived = sampleAt(utc(2025, 3, 4, 9, 52, 30), 900);
    const auto mixed = TimelineDownsampler::downsample({archived, sampleAt(utc(2025, 3, 4, 10, 5, 10), 5)}, 60);
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_EQ(mixed[0], archived);
    EXPECT_EQ(mixed[1].date, utc(2025, 3, 4, 10, 5, 30));
    EXPECT_EQ(mixed[1].span, 60.0f);
}

TEST(TimelineDownsampler, DamagedReadingsCannotPoisonABucket)
{
    const Date start = utc(2025, 3, 4, 10);
    TimelineSample bad = sampleAt(start + 1, std::numeric_limits<float>::quiet_NaN(), std::nanf(""));
    bad.cpuPeak = std::numeric_limits<float>::infinity();
    bad.gpu = std::numeric_limits<float>::infinity();
    bad.networkIn = std::numeric_limits<float>::infinity();
    TimelineSample good = sampleAt(start + 2, 5, 0.5f);
    good.gpu = 0.25f;
    const auto rolled = TimelineDownsampler::downsample({bad, good}, 60);
    ASSERT_EQ(rolled.size(), 1u);
    EXPECT_TRUE(std::isfinite(rolled[0].cpu));
    EXPECT_NEAR(rolled[0].cpu, 0.5f, 1e-3);
    EXPECT_EQ(rolled[0].cpuPeak, 0.5f);
    EXPECT_EQ(rolled[0].gpu, 0.25f);
    EXPECT_TRUE(std::isfinite(rolled[0].networkIn));

    TimelineSample huge = sampleAt(start + 3, 3e38f, 3e38f);
    huge.networkOut = 3e38f;
    const auto big = TimelineDownsampler::series({huge, huge}, start, start + 60, 1);
    ASSERT_EQ(big.size(), 1u);
    EXPECT_LE(big[0].networkOut, std::numeric_limits<float>::max());
}

}  // namespace
}  // namespace zentrol

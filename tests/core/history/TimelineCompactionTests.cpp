#include <gtest/gtest.h>

#include "core/history/TimelineCodec.h"
#include "core/history/TimelineStore.h"
#include "tests/core/history/HistoryTestSupport.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

using test::sampleAt;
using test::utc;

constexpr double day = 86400;

TimelinePolicy withRetention(TimelineRetention retention, int64_t maxBytes = 25'165'824)
{
    TimelinePolicy p = TimelinePolicy::standard(retention);
    p.maxBytes = maxBytes;
    return p;
}

TimelineOffenderSnapshot snapshotAt(Date date, float span, const char* name = "A")
{
    return TimelineOffenderSnapshot{date, span, {TimelineOffender(name, 10, 1, 0, 0)}};
}

TEST(TimelineRetention, DaysSecondsAndLabels)
{
    EXPECT_EQ(days(TimelineRetention::quarter), 90);
    EXPECT_EQ(seconds(TimelineRetention::month), 2'592'000);
    EXPECT_EQ(label(TimelineRetention::day), "24 hours");
    EXPECT_EQ(label(TimelineRetention::week), "7 days");
    EXPECT_EQ(timelineRetentionFromRaw(30), TimelineRetention::month);
    EXPECT_FALSE(timelineRetentionFromRaw(14));
    const TimelinePolicy p(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(p.archiveAge, 2'592'000);
    EXPECT_EQ(p.archiveInterval, 900);
    EXPECT_EQ(p.offenderArchiveInterval, 3600);
}

TEST(TimelineCompaction, RetentionAndFutureLimits)
{
    const Date now = utc(2025, 3, 10, 12);
    TimelineStore store(withRetention(TimelineRetention::week), std::nullopt);
    for (double offset : {-7 * day - 1, -7 * day, 23 * 3600.0, 25 * 3600.0}) store.append(sampleAt(now + offset, 60));
    store.compact(now);
    std::vector<Date> kept;
    for (const auto& s : store.samples()) kept.push_back(s.date);
    EXPECT_EQ(kept, (std::vector<Date>{now + -7 * day, now + 23 * 3600.0}));
}

TEST(TimelineCompaction, ZeroRetentionKeepsOnlyTheNextDay)
{
    TimelinePolicy p = withRetention(TimelineRetention::week);
    p.retention = 0;
    TimelineStore store(p, std::nullopt);
    const Date now = utc(2025, 3, 10, 12);
    for (double offset : {-1.0, 0.0, 3600.0}) store.append(sampleAt(now + offset, 60));
    store.compact(now);
    EXPECT_EQ(store.samples().size(), 2u);
}

TEST(TimelineCompaction, RawWindowBoundaryIsAlignedToTheRollUp)
{
    const Date now = utc(2025, 3, 10, 12, 0, 30);
    TimelineStore store(withRetention(TimelineRetention::week), std::nullopt);
    store.append(sampleAt(utc(2025, 3, 9, 11, 59, 50), 5));
    store.append(sampleAt(utc(2025, 3, 9, 12, 0, 10), 5));
    store.compact(now);
    ASSERT_EQ(store.samples().size(), 2u);
    EXPECT_EQ(store.samples()[0].span, 60.0f);
    EXPECT_EQ(store.samples()[0].date, utc(2025, 3, 9, 11, 59, 30));
    EXPECT_EQ(store.samples()[1].span, 5.0f) << "from the boundary on samples stay raw";
}

TEST(TimelineCompaction, RewritesOnlyWhenTheCountsChange)
{
    test::TempDir dir;
    const std::string path = dir.file("timeline.zntl");
    const Date now = utc(2025, 3, 10, 12);
    {
        TimelineStore store(withRetention(TimelineRetention::week), path);
        for (int i = 0; i < 5; ++i) store.append(sampleAt(now + (-3 * day + i * 60.0), 60));
        const std::string before = test::readFile(path);
        EXPECT_FALSE(store.compact(now));
        EXPECT_EQ(test::readFile(path), before);
    }
    {
        TimelineStore store(withRetention(TimelineRetention::week), path);
        store.load();
        const Date minute = utc(2025, 3, 8, 12, 30);
        for (int i = 0; i < 10; ++i) store.append(sampleAt(minute + (i * 5.0 + 1), 5));
        EXPECT_TRUE(store.compact(now));
        EXPECT_EQ(store.samples().size(), 6u);
        EXPECT_EQ(store.samples().back().date, minute + 30);
        EXPECT_EQ(store.samples().back().span, 60.0f);
        EXPECT_EQ(test::readFile(path).size(), static_cast<size_t>(store.estimatedBytes()));
    }
}

TEST(TimelineCompaction, SnapshotsRollUpIntoTenMinutes)
{
    const Date now = utc(2025, 3, 10, 12);
    TimelineStore store(withRetention(TimelineRetention::week), std::nullopt);
    const Date bucket = utc(2025, 3, 8, 10, 0);
    for (int i = 0; i < 10; ++i) {
        TimelineOffenderSnapshot s{bucket + (i * 60.0 + 30), 60, {}};
        for (int a = 0; a < 15; ++a)
            s.offenders.push_back(TimelineOffender("app" + std::to_string(a), float(a + 1), uint64_t(a + 1), 0, 0));
        store.append(s);
    }
    EXPECT_TRUE(store.compact(now));
    ASSERT_EQ(store.offenderSnapshots().size(), 1u);
    EXPECT_EQ(store.offenderSnapshots()[0].span, 600.0f);
    EXPECT_EQ(store.offenderSnapshots()[0].date, bucket + 300);
    EXPECT_LE(store.offenderSnapshots()[0].offenders.size(), 12u);
}

TEST(TimelineCompaction, OldHistoryIsArchivedOnce)
{
    const Date now = utc(2025, 6, 1, 12);
    TimelineStore store(withRetention(TimelineRetention::quarter), std::nullopt);
    const Date old = now + -40 * day;
    store.append(sampleAt(old, 60));
    store.append(sampleAt(old + 60, 60));
    store.compact(now);
    ASSERT_EQ(store.samples().size(), 1u);
    EXPECT_EQ(store.samples()[0].span, 900.0f);
    const TimelineSample archived = store.samples()[0];
    store.compact(now + 3600);
    EXPECT_EQ(store.samples(), std::vector{archived});
}

TEST(TimelineCompaction, SizeCapTrimsATenthOfEachListPerPass)
{
    const Date now = utc(2025, 3, 10, 12);
    auto fill = [&](TimelineStore& store) {
        for (int i = 0; i < 1000; ++i) store.append(sampleAt(now + (-3600 + i * 1.0), 1));
        for (int i = 0; i < 20; ++i) store.append(snapshotAt(now + (-3600 + i * 60.0), 60));
    };
    const int64_t snapshotBytes = 16 + 29 + 1;
    const int64_t afterOnePass = 8 + 900 * 53 + 18 * snapshotBytes;

    TimelineStore once(withRetention(TimelineRetention::week, afterOnePass), std::nullopt);
    fill(once);
    once.compact(now);
    EXPECT_EQ(once.samples().size(), 900u);
    EXPECT_EQ(once.offenderSnapshots().size(), 18u);
    EXPECT_EQ(once.samples().front().date, now + -3500.0) << "the oldest go first";

    TimelineStore twice(withRetention(TimelineRetention::week, afterOnePass - 1), std::nullopt);
    fill(twice);
    twice.compact(now);
    EXPECT_EQ(twice.samples().size(), 810u);
    EXPECT_EQ(twice.offenderSnapshots().size(), 17u);

    TimelineStore three(withRetention(TimelineRetention::week, 8 + 53), std::nullopt);
    for (int i = 0; i < 3; ++i) three.append(sampleAt(now + (-10.0 + i), 1));
    three.compact(now);
    EXPECT_EQ(three.samples().size(), 1u) << "one a pass, until it fits";

    TimelineStore tiny(withRetention(TimelineRetention::week, 4), std::nullopt);
    fill(tiny);
    tiny.compact(now);
    EXPECT_TRUE(tiny.samples().empty());
    EXPECT_TRUE(tiny.offenderSnapshots().empty());
}

// The wall clock set a year ahead must not age out what was recorded.
TEST(TimelineCompaction, AForwardClockJumpPrunesNothing)
{
    test::TempDir dir;
    const std::string path = dir.file("timeline.zntl");
    ManualClock clock(utc(2025, 3, 10, 12));
    TimelineStore store(withRetention(TimelineRetention::week), path, clock);
    for (int i = 0; i < 6; ++i) store.append(sampleAt(clock.now() + (-i * day), 60));
    store.append(snapshotAt(clock.now() + -day, 600));
    EXPECT_FALSE(store.compact(clock.now()));

    clock.setWall(clock.now() + 365 * day);
    store.append(sampleAt(clock.now(), 5));
    const std::string before = test::readFile(path);
    EXPECT_FALSE(store.compact(clock.now()));
    EXPECT_EQ(store.samples().size(), 7u);
    EXPECT_EQ(store.offenderSnapshots().size(), 1u);
    EXPECT_EQ(store.samples().back().span, 5.0f) << "the jump does not roll new samples up either";
    EXPECT_EQ(test::readFile(path), before);
}

TEST(TimelineCompaction, RealTimePassingStillPrunes)
{
    struct Case {
        const char* name;
        void (*pass)(ManualClock&, double);
    };
    const Case cases[] = {
        {"awake", [](ManualClock& c, double s) { c.advance(s); }},
        {"asleep", [](ManualClock& c, double s) { c.advanceAsleep(s); }},
    };
    for (const Case& c : cases) {
        ManualClock clock(utc(2025, 3, 10, 12));
        TimelineStore store(withRetention(TimelineRetention::week), std::nullopt, clock);
        store.append(sampleAt(clock.now() + -day, 60));
        store.compact(clock.now());
        c.pass(clock, 8 * day);
        EXPECT_TRUE(store.compact(clock.now())) << c.name;
        EXPECT_TRUE(store.samples().empty()) << c.name;
    }
}

TEST(TimelineCompaction, TrustedDateFollowsTheClockBackButNotAhead)
{
    ManualClock clock(utc(2025, 3, 10, 12));
    TimelineStore store(withRetention(TimelineRetention::week), std::nullopt, clock);
    const Date start = clock.now();
    EXPECT_EQ(store.trustedNow(start), start);
    clock.advance(60);
    EXPECT_EQ(store.trustedNow(start + 60), start + 60);
    EXPECT_EQ(store.trustedNow(start + 10 * day), start + (60 + TimelineStore::clockSlack));
    EXPECT_EQ(store.trustedNow(start + -day), start + -day) << "a clock set back is believed";
    EXPECT_EQ(store.trustedNow(start + 10 * day), start + (-day + TimelineStore::clockSlack))
        << "and later jumps are measured from there";
}

}  // namespace
}  // namespace zentrol

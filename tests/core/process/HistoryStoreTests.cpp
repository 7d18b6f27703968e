#include <gtest/gtest.h>

#include "core/process/ProcessHistoryStore.h"

namespace zentrol {
namespace {

RingBuffer<int> filled(int64_t capacity, std::initializer_list<int> values)
{
    RingBuffer<int> buffer(capacity);
    for (int v : values) buffer.append(v);
    return buffer;
}

TEST(RingBuffer, KeepsTheNewest)
{
    const auto full = filled(3, {1, 2, 3, 4, 5});
    EXPECT_EQ(full.elements(), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(full.latest(), 5);
    const auto partial = filled(3, {1, 2});
    EXPECT_EQ(partial.elements(), (std::vector<int>{1, 2}));
    EXPECT_EQ(partial.latest(), 2);
    const RingBuffer<int> empty(3);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.latest());
    EXPECT_TRUE(empty.elements().empty());

    const auto single = filled(1, {7, 8, 9});
    EXPECT_EQ(single.elements(), std::vector<int>{9});
    EXPECT_EQ(single.head(), 0);
}

TEST(RingBuffer, EqualityIgnoresRotation)
{
    EXPECT_EQ(filled(3, {1, 2, 3, 4}), filled(3, {2, 3, 4}));
    EXPECT_NE(filled(3, {2, 3, 4}), filled(4, {2, 3, 4}));
}

TEST(SystemHistoryPoint, CPUTotalIsCapped)
{
    SystemHistoryPoint p;
    p.cpuUser = 0.7;
    p.cpuSystem = 0.5;
    EXPECT_EQ(p.cpuTotal(), 1.0);
    p.cpuUser = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(p.cpuTotal(), 1.0);
}

ProcessRow row(int32_t pid, std::optional<double> startTime, std::optional<double> cpu,
               std::optional<uint64_t> resident = std::nullopt, std::optional<uint64_t> footprint = std::nullopt)
{
    ProcessRow r;
    r.sample.pid = pid;
    if (startTime) r.sample.startTime = Date::fromTimeIntervalSince1970(*startTime);
    r.sample.residentBytes = resident;
    r.sample.footprintBytes = footprint;
    r.cpuPercent = cpu;
    return r;
}

const Date t0 = Date::fromTimeIntervalSince1970(1'700'000'000);

TEST(ProcessHistoryStore, RecordsOnePointPerRow)
{
    ProcessHistoryStore store(60);
    ProcessRow withRates = row(10, 100.0, 12.5, 1000, 4000);
    withRates.ioRates = ProcessIORates{300, 400, 0, 0};
    store.record({withRates, row(11, 100.0, std::nullopt, 2048)}, t0);
    EXPECT_EQ(store.points(10), (std::vector<ProcessHistoryPoint>{{1, t0, 12.5, 4000, 300, 400}}));
    EXPECT_EQ(store.points(11), (std::vector<ProcessHistoryPoint>{{1, t0, 0, 2048, 0, 0}}))
        << "no CPU yet: 0 with the resident bytes";
    EXPECT_TRUE(store.points(99).empty());
}

TEST(ProcessHistoryStore, StartTimesTellReusedPids)
{
    ProcessHistoryStore store(60);
    store.record({row(10, 100.0, 1)}, t0);
    store.record({row(10, 100.0005, 2)}, t0 + 1);
    EXPECT_EQ(store.points(10).size(), 2u) << "half a millisecond apart is the same process";
    store.record({row(10, 100.0025, 3)}, t0 + 2);
    ASSERT_EQ(store.points(10).size(), 1u) << "two milliseconds apart is another process";
    EXPECT_EQ(store.points(10)[0].cpuPercent, 3);

    // A row without a start time keeps the stored one for the next comparison.
    store.record({row(10, std::nullopt, 4)}, t0 + 3);
    store.record({row(10, 100.0025, 5)}, t0 + 4);
    EXPECT_EQ(store.points(10).size(), 3u);
    store.record({row(10, std::nullopt, 6)}, t0 + 5);
    store.record({row(10, 200.0, 7)}, t0 + 6);
    EXPECT_EQ(store.points(10).size(), 1u);
}

TEST(ProcessHistoryStore, RowsWithoutReadingsKeepTheirHistory)
{
    ProcessHistoryStore store(60);
    store.record({row(10, 100.0, 1)}, t0);
    store.record({row(10, 100.0, std::nullopt)}, t0 + 1);
    EXPECT_EQ(store.points(10).size(), 1u);
    store.record({}, t0 + 2);
    EXPECT_EQ(store.tick(), 3);
    EXPECT_TRUE(store.points(10).empty()) << "a process missing from a recording loses its history";
    store.record({row(10, 300.0, 1)}, t0 + 3);
    EXPECT_EQ(store.points(10).size(), 1u) << "the stored start time went with it";
}

// The pid of a process that ended names, from the same recording on, the one
// that started with it: the history of the one that ended is gone, asked for
// by its pid and start, and the new one's starts empty; a process that went
// with no successor loses its history too.
TEST(ProcessHistoryStore, AProcessThatEndedAsAnotherStartedLosesItsHistory)
{
    ProcessHistoryStore store(60);
    const std::optional<Date> ended = Date::fromTimeIntervalSince1970(100.0);
    const std::optional<Date> started = Date::fromTimeIntervalSince1970(250.0);
    for (int i = 0; i < 3; ++i) store.record({row(10, 100.0, 5), row(11, 100.0, 1)}, t0 + i);
    ASSERT_EQ(store.points(10, ended).size(), 3u);
    store.record({row(10, 250.0, 7), row(11, 100.0, 1)}, t0 + 3);
    EXPECT_TRUE(store.points(10, ended).empty()) << "the process that ended";
    ASSERT_EQ(store.points(10, started).size(), 1u) << "the one that started";
    EXPECT_EQ(store.points(10, started)[0].cpuPercent, 7);
    EXPECT_EQ(store.points(10, std::nullopt).size(), 1u) << "no start time asks for whoever has the pid";
    EXPECT_EQ(store.points(11, ended).size(), 4u);

    store.record({row(10, 250.0, 8)}, t0 + 4);
    EXPECT_TRUE(store.points(11, ended).empty()) << "gone with no successor";
    EXPECT_TRUE(store.points(11).empty());
    EXPECT_EQ(store.points(10, started).size(), 2u);
    store.record({row(11, 400.0, 2), row(10, 250.0, 9)}, t0 + 5);
    EXPECT_EQ(store.points(11).size(), 1u) << "a pid that comes back starts afresh";
    EXPECT_EQ(store.points(10, started).size(), 3u);
}

TEST(ProcessHistoryStore, KeepsTheCapacity)
{
    ProcessHistoryStore store(60);
    for (int i = 0; i < 61; ++i) store.record({row(10, 100.0, i)}, t0 + i);
    const auto points = store.points(10);
    ASSERT_EQ(points.size(), 60u);
    EXPECT_EQ(points.front().tick, 2);
    EXPECT_EQ(points.back().tick, 61);
}

}  // namespace
}  // namespace zentrol

#include <gtest/gtest.h>

#include "core/process/BrowserArgumentsCache.h"

namespace zentrol {
namespace {

ProcessRow row(int32_t pid, std::optional<double> start)
{
    ProcessRow r;
    r.sample.pid = pid;
    if (start) r.sample.startTime = Date::fromTimeIntervalSince1970(*start);
    return r;
}

// Fills the cache with `count` entries of processes that are gone.
void fillStale(BrowserArgumentsCache& cache, int count)
{
    std::vector<ProcessRow> rows;
    for (int i = 0; i < count; ++i) rows.push_back(row(10'000 + i, 1.0));
    cache.complete(rows, {});
}

TEST(BrowserArgumentsCache, ReadsEachProcessOnce)
{
    BrowserArgumentsCache cache;
    const std::vector<ProcessRow> rows{row(10, 100.0), row(11, std::nullopt), row(12, 100.0)};
    EXPECT_EQ(cache.missing(rows), (std::vector<int32_t>{10, 11, 12}));
    const auto result = cache.complete(rows, {{10, {"Helper", "--type=renderer"}}, {11, {"gpu"}}});
    EXPECT_EQ(result.at(10), (std::vector<std::string>{"Helper", "--type=renderer"}));
    EXPECT_EQ(result.at(11), std::vector<std::string>{"gpu"}) << "no start time keys on the pid alone";
    EXPECT_TRUE(result.at(12).empty()) << "unreadable: an empty list";
    EXPECT_TRUE(cache.missing(rows).empty()) << "the empty list is cached like any other";

    const std::vector<ProcessRow> reused{row(10, 250.0)};
    EXPECT_EQ(cache.missing(reused), std::vector<int32_t>{10}) << "a reused pid is a new process";
    EXPECT_EQ(cache.complete(reused, {{10, {"new"}}}).at(10), std::vector<std::string>{"new"});
}

TEST(BrowserArgumentsCache, PrunesOnlyBeyondTwoHundredStaleEntries)
{
    std::vector<ProcessRow> live;
    for (int i = 0; i < 10; ++i) live.push_back(row(i + 1, 5.0));
    for (const auto& [stale, expected] : std::vector<std::pair<int, size_t>>{{201, 10}, {200, 210}}) {
        BrowserArgumentsCache cache;
        cache.complete(live, {});
        fillStale(cache, stale);
        ASSERT_EQ(cache.size(), static_cast<size_t>(stale) + 10);
        cache.complete(live, {});
        EXPECT_EQ(cache.size(), expected) << stale << " stale entries";
    }
    BrowserArgumentsCache cache;
    fillStale(cache, 201);
    EXPECT_TRUE(cache.complete({}, {}).empty());
    EXPECT_EQ(cache.size(), 0u) << "no rows and more than 200 entries: emptied";
}

TEST(BrowserArgumentsCache, ReadingGivesEveryPidAList)
{
    const auto read = BrowserArgumentsCache::readArguments({1, 2}, [](int32_t pid) {
        return pid == 1 ? std::optional<std::vector<std::string>>({"a"}) : std::nullopt;
    });
    EXPECT_EQ(read.at(1), std::vector<std::string>{"a"});
    EXPECT_TRUE(read.at(2).empty());
}

}  // namespace
}  // namespace zentrol

// Per-process rates from nettop readings, folded into per-app rows.
#include <gtest/gtest.h>

#include "core/network/NetworkContributors.h"
#include "core/network/ProcessNetworkRateCalculator.h"
#include "core/process/AppGrouping.h"
#include "tests/support/ProcessRows.h"

namespace zentrol {
namespace {

constexpr uint64_t second = 1'000'000'000;

using test::processRow;

TEST(ProcessNetworkRateCalculator, BaselineThenRates)
{
    ProcessNetworkRateCalculator calc(250'000'000);
    EXPECT_EQ(calc.rates({{7, "curl", 100, 100}}, 10 * second), std::nullopt);
    EXPECT_TRUE(calc.hasBaseline());
    const auto rates = calc.rates({{7, "curl", 1100, 600}}, 11 * second);
    ASSERT_TRUE(rates);
    EXPECT_EQ(rates->at(7), (Throughput{1000.0, 500.0}));
}

TEST(ProcessNetworkRateCalculator, MinimumIntervalAndClockSteps)
{
    ProcessNetworkRateCalculator calc(250'000'000);
    calc.rates({{7, "a", 0, 0}}, second);
    // Too soon: nothing, and the baseline stays.
    EXPECT_EQ(calc.rates({{7, "a", 100, 0}}, second + 100'000'000), std::nullopt);
    auto rates = calc.rates({{7, "a", 300, 0}}, second + 300'000'000);
    ASSERT_TRUE(rates);
    EXPECT_DOUBLE_EQ(rates->at(7).inPerSec, 1000.0);
    EXPECT_TRUE(calc.rates({{7, "a", 400, 0}}, second + 550'000'000)) << "exactly the minimum gives rates";

    // The clock did not move: the reading becomes the baseline.
    EXPECT_EQ(calc.rates({{7, "a", 900, 0}}, second + 550'000'000), std::nullopt);
    rates = calc.rates({{7, "a", 1000, 0}}, 2 * second + 550'000'000);
    EXPECT_EQ(rates->at(7).inPerSec, 100.0);

    calc.reset();
    EXPECT_FALSE(calc.hasBaseline());
    EXPECT_EQ(calc.minimumIntervalNs(), 250'000'000u);
}

TEST(ProcessNetworkRateCalculator, WhoGetsARate)
{
    ProcessNetworkRateCalculator calc(250'000'000);
    calc.rates({{1, "back", 5000, 1000}, {2, "both", 5000, 5000}, {3, "Safari", 0, 0}, {4, "idle", 9, 9}}, second);
    const auto rates = calc.rates(
        {{1, "back", 100, 1300}, {2, "both", 1, 1}, {3, "curl", 50, 50}, {4, "idle", 9, 9}, {5, "new", 80, 80}},
        2 * second);
    ASSERT_TRUE(rates);
    EXPECT_EQ(rates->size(), 1u);
    EXPECT_EQ(rates->at(1), (Throughput{0, 300}));
    // Counts with nothing earlier to compare with have no rate yet: a pid
    // under another name, both counters lower, or one new to the reading.
    // Unchanged counts are known to be still.
    EXPECT_EQ(calc.unmeasured(), (std::vector<int32_t>{2, 3, 5}));
    // The next reading measures curl against its own counts.
    EXPECT_EQ(calc.rates({{3, "curl", 150, 50}}, 3 * second)->at(3), (Throughput{100, 0}));
    EXPECT_TRUE(calc.unmeasured().empty());
    // An empty reading gives an empty map, and empties the baseline.
    const auto empty = calc.rates({}, 4 * second);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    EXPECT_TRUE(calc.rates({{3, "curl", 999, 50}}, 5 * second)->empty());
}

TEST(NetworkContributors, AppsGroupsAndNames)
{
    const std::vector<ProcessRow> rows{
        processRow(10, "Foo", "/Applications/Foo.app/Contents/MacOS/Foo"),
        processRow(11, "Foo Helper", "/Applications/Foo.app/Contents/Frameworks/Foo Helper.app/Contents/MacOS/Foo Helper"),
        processRow(12, "Foo Helper (GPU)", "/Applications/Foo.app/Contents/Frameworks/Foo Helper.app/Contents/MacOS/x"),
        processRow(42, "Solo", "/Applications/Solo.app/Contents/MacOS/Solo"),
        processRow(50, "Quiet", "/Applications/Quiet.app/Contents/MacOS/Quiet"),
        processRow(51, "Quiet Helper"),
        processRow(60, "zsh", "/bin/zsh"),
        processRow(61, "sleep", "/bin/sleep"),
    };
    const PidMap<Throughput> rates{{11, {10, 1}}, {12, {5, 4}}, {42, {3, 0}}, {60, {1, 0}}, {4242, {2, 2}}, {77, {7, 0}}};
    const auto apps = NetworkContributors::apps(rows, rates, {{77, "ghost"}});
    const int32_t fooID = AppGrouping::groups(rows).groups[0].id;
    EXPECT_EQ(apps, (std::vector<NetworkAppUsage>{{fooID, "Foo", 15, 5},
                                                  {77, "ghost", 7, 0},
                                                  {4242, "pid 4242", 2, 2},
                                                  {42, "Solo", 3, 0},
                                                  {60, "zsh", 1, 0}}));
    EXPECT_LT(fooID, 0);
    EXPECT_TRUE(NetworkContributors::apps(rows, {}, {}).empty());

    const auto byName = NetworkContributors::ratesByName(rows, rates);
    EXPECT_EQ(byName.at("Foo"), (Throughput{15, 5}));
    EXPECT_EQ(byName.at("pid 77"), (Throughput{7, 0}));
}

TEST(NetworkContributors, OrderTiesAndSummary)
{
    const auto apps = NetworkContributors::apps({}, {{9, {10, 0}}, {7, {30, 0}}, {3, {15, 15}}}, {});
    ASSERT_EQ(apps.size(), 3u);
    EXPECT_EQ(apps[0].id, 3);
    EXPECT_EQ(apps[1].id, 7);
    EXPECT_EQ(apps[2].id, 9);

    EXPECT_EQ(NetworkContributors::rateSummary(1536, 300), "↓ 2 KB/s  ↑ 300 B/s");
    EXPECT_EQ(NetworkContributors::rateSummary(std::numeric_limits<double>::infinity(), std::nullopt), "↓ —  ↑ —");
}

TEST(NetworkSamplingPolicy, FiftyFiveSecondsApart)
{
    const Date now = Date::fromTimeIntervalSince1970(1000);
    EXPECT_TRUE(NetworkSamplingPolicy::shouldSample(false, now.addingTimeInterval(-55.0), now));
    EXPECT_FALSE(NetworkSamplingPolicy::shouldSample(false, now.addingTimeInterval(-54.9), now));
    EXPECT_TRUE(NetworkSamplingPolicy::shouldSample(false, std::nullopt, now));
    EXPECT_TRUE(NetworkSamplingPolicy::shouldSample(true, now, now));
}

}  // namespace
}  // namespace zentrol

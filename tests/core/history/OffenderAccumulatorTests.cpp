#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/history/OffenderAccumulator.h"
#include "core/history/TimelineDownsampler.h"
#include "core/history/TimelineMoment.h"
#include "tests/core/history/HistoryTestSupport.h"

namespace zentrol {
namespace {

using test::utc;

OffenderInput app(std::string name, double cpu, uint64_t memory = 0, double disk = 0, double network = 0)
{
    return OffenderInput{std::move(name), cpu, memory, disk, 0.0, network, 0.0};
}

std::vector<std::string> names(const std::vector<TimelineOffender>& offenders)
{
    std::vector<std::string> out;
    for (const auto& o : offenders) out.push_back(o.name);
    return out;
}

TEST(OffenderAccumulator, IgnoresIntervalsThatAreNotPositiveAndFinite)
{
    OffenderAccumulator acc;
    for (double seconds : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")})
        acc.add({app("A", 10)}, seconds);
    EXPECT_EQ(acc.seconds(), 0);
    EXPECT_EQ(acc.appCount(), 0u);
    EXPECT_TRUE(acc.drain(5, 12).empty());
}

TEST(OffenderAccumulator, SumsProcessesOfOneAppAndKeepsPeakMemory)
{
    OffenderAccumulator acc;
    acc.add({app("Safari", 30, 100), app("Safari", 50, 200)}, 2);
    auto drained = acc.drain(5, 12);
    ASSERT_EQ(drained.size(), 1u);
    EXPECT_EQ(drained[0].cpuPercent, 80.0f);
    EXPECT_EQ(drained[0].memoryBytes, 300u);

    for (uint64_t mb : {100u, 300u, 200u}) acc.add({app("Xcode", 0, mb << 20)}, 1);
    EXPECT_EQ(acc.drain(5, 12).at(0).memoryBytes, 300u << 20);
    EXPECT_TRUE(acc.drain(5, 12).empty()) << "a second drain finds nothing";
}

// An app's sums start again after each drain, and stay right while
// thousands of other names come and go between two drains.
TEST(OffenderAccumulator, SumsStartAgainAfterADrainWhateverNamesCameBetween)
{
    OffenderAccumulator acc;
    acc.add({app("Safari", 10, 100)}, 1);
    EXPECT_EQ(acc.drain(5, 12).at(0).cpuPercent, 10.0f);
    acc.add({app("Safari", 20, 50)}, 1);
    ASSERT_EQ(acc.drain(5, 12).size(), 1u);

    for (int round = 0; round < 10; ++round) {
        std::vector<OffenderInput> inputs{app("Caf\xC3\xA9", 30, 400), app("Cafe\xCC\x81", 10, 100)};
        for (int i = 0; i < 1000; ++i) inputs.push_back(app("worker-" + std::to_string(round * 1000 + i), 0));
        acc.add(inputs, 1);
    }
    const auto drained = acc.drain(5, 12);
    ASSERT_FALSE(drained.empty());
    EXPECT_EQ(drained[0].name, "Caf\xC3\xA9");
    EXPECT_EQ(drained[0].cpuPercent, 40.0f) << "both spellings are one app";
    EXPECT_EQ(drained[0].memoryBytes, 500u);
}

TEST(OffenderAccumulator, AveragesOverAllAccumulatedTime)
{
    OffenderAccumulator acc;
    acc.add({app("A", 60)}, 1);
    acc.add({}, 3);
    EXPECT_EQ(acc.drain(5, 12).at(0).cpuPercent, 15.0f);
}

TEST(OffenderAccumulator, ReadingsThatAreNotNumbersCountZero)
{
    OffenderAccumulator acc;
    acc.add({OffenderInput{"A", std::nan(""), 1, -5.0, std::numeric_limits<double>::infinity(), std::nullopt, 1.0}}, 2);
    const auto drained = acc.drain(5, 12);
    ASSERT_EQ(drained.size(), 1u);
    EXPECT_EQ(drained[0].cpuPercent, 0.0f);
    EXPECT_EQ(drained[0].diskReadRate, 0.0f);
    EXPECT_EQ(drained[0].diskWriteRate, 0.0f);
    EXPECT_EQ(drained[0].networkOutRate, 1.0f);
}

TEST(OffenderAccumulator, DrainKeepsPlacesForNetworkOnlyApps)
{
    struct Case {
        const char* name;
        int metricApps;
        int networkApps;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"metric apps are cut to leave three network places", 15, 4,
         {"c0", "c1", "c2", "c3", "c4", "m0", "m1", "m2", "m3", "n0", "n1", "n2"}},
        {"network apps fill what the metric apps leave", 2, 5, {"c0", "c1", "n0", "n1", "n2", "n3", "n4"}},
    };
    for (const Case& c : cases) {
        OffenderAccumulator acc;
        std::vector<OffenderInput> inputs;
        // Five apps lead each metric; the CPU apps come first in the list.
        for (int i = 0; i < c.metricApps; ++i) {
            const int group = i / 5, rank = i % 5;
            const std::string prefix = group == 0 ? "c" : group == 1 ? "m" : "d";
            inputs.push_back(OffenderInput{prefix + std::to_string(rank), group == 0 ? 100.0 - rank : 0.0,
                                           group == 1 ? uint64_t(1000 - rank) : 0, group == 2 ? 100.0 - rank : 0.0,
                                           0.0, 0.0, 0.0});
        }
        for (int i = 0; i < c.networkApps; ++i) inputs.push_back(app("n" + std::to_string(i), 0, 0, 0, 100.0 - i));
        acc.add(inputs, 1);
        EXPECT_EQ(names(acc.drain(5, 12)), c.expected) << c.name;
    }

    OffenderAccumulator six;
    std::vector<OffenderInput> inputs;
    for (int i = 0; i < 6; ++i) inputs.push_back(app("a" + std::to_string(i), 10.0 - i, uint64_t(i + 1)));
    for (int i = 0; i < 5; ++i) inputs.push_back(app("n" + std::to_string(i), 0, 0, 0, 10.0 - i));
    six.add(inputs, 1);
    EXPECT_EQ(six.drain(5, 12).size(), 11u) << "6 metric apps and all 5 network apps";
}

TEST(OffenderAccumulator, EqualValuesRankByName)
{
    OffenderAccumulator acc;
    acc.add({app("Beta", 10), app("Alpha", 10)}, 1);
    EXPECT_EQ(names(acc.drain(5, 12)), (std::vector<std::string>{"Alpha", "Beta"}));
}

TEST(OffenderAccumulator, CanonicallyEquivalentNamesAreOneApp)
{
    OffenderAccumulator acc;
    acc.add({app("Caf\xC3\xA9", 10), app("Cafe\xCC\x81", 20)}, 1);
    const auto drained = acc.drain(5, 12);
    ASSERT_EQ(drained.size(), 1u);
    EXPECT_EQ(drained[0].cpuPercent, 30.0f);
}

TEST(OffenderInput, FromProcessRows)
{
    ProcessRow withFootprint;
    withFootprint.sample.name = "A";
    withFootprint.sample.residentBytes = 10;
    withFootprint.sample.footprintBytes = 7;
    withFootprint.ioRates = ProcessIORates{1, 2, 0, 0};
    ProcessRow nothing;
    nothing.sample.name = "B";
    ProcessRow cpuOnly;
    cpuOnly.sample.name = "C";
    cpuOnly.cpuPercent = 3;
    const auto inputs = OffenderInput::inputs({withFootprint, nothing, cpuOnly});
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0], (OffenderInput{"A", std::nullopt, 7u, 1.0, 2.0, std::nullopt, std::nullopt}));
    EXPECT_EQ(inputs[1], (OffenderInput{"C", 3.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
}

TEST(TimelineDownsampler, OffenderRollUp)
{
    const Date bucket = utc(2025, 3, 4, 10);
    const std::vector<TimelineOffenderSnapshot> two{
        {bucket + 30, 60, {TimelineOffender("A", 40, 1, 0, 0), TimelineOffender("B", 10, 1, 0, 0)}},
        {bucket + 90, 60, {TimelineOffender("B", 10, 1, 0, 0)}}};
    const auto rolled = TimelineDownsampler::downsampleOffenders(two, 12, 600);
    ASSERT_EQ(rolled.size(), 1u);
    EXPECT_EQ(rolled[0].date, bucket + 300);
    EXPECT_EQ(rolled[0].span, 600.0f);
    ASSERT_EQ(rolled[0].offenders.size(), 2u);
    EXPECT_EQ(rolled[0].offenders[0].name, "A");
    EXPECT_EQ(rolled[0].offenders[0].cpuPercent, 20.0f);

    const TimelineOffenderSnapshot hourly{bucket + 1800, 3600, {TimelineOffender("A", 1, 1, 0, 0)}};
    EXPECT_EQ(TimelineDownsampler::downsampleOffenders({hourly}, 12, 600), std::vector{hourly});
}

TEST(TimelineMoment, TopListsNeverShowZero)
{
    EXPECT_TRUE(TimelineMoment{}.topNetwork().empty());
    TimelineMoment moment;
    moment.offenders = TimelineOffenderSnapshot{
        utc(2025, 3, 4), 60,
        {TimelineOffender("Idle", 0, 5, 0, 0), TimelineOffender("Busy", 50, 1, 0, 0, 10, 0),
         TimelineOffender("Disk", 1, 1, 5, 5)}};
    EXPECT_EQ(names(moment.topCPU()), (std::vector<std::string>{"Busy", "Disk"}));
    EXPECT_EQ(names(moment.topMemory()), (std::vector<std::string>{"Idle", "Busy", "Disk"}));
    EXPECT_EQ(names(moment.topDisk()), (std::vector<std::string>{"Disk"}));
    EXPECT_EQ(names(moment.topNetwork()), (std::vector<std::string>{"Busy"}));
}

}  // namespace
}  // namespace zentrol

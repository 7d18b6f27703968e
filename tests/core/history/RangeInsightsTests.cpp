#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/history/RangeApp.h"
#include "core/history/TimelinePeaks.h"
#include "tests/core/history/HistoryTestSupport.h"

namespace zentrol {
namespace {

using test::sampleAt;
using test::utc;

const Date from = utc(2025, 3, 4, 10);
const Date to = utc(2025, 3, 4, 12);

TimelineOffenderSnapshot snap(Date date, float span, std::vector<TimelineOffender> offenders)
{
    return TimelineOffenderSnapshot{date, span, std::move(offenders)};
}

std::vector<std::string> rangeInsightsNames(const std::vector<RangeApp>& apps)
{
    std::vector<std::string> out;
    for (const auto& a : apps) out.push_back(a.name);
    return out;
}

TEST(RangeAppMetric, RawValuesAndLabels)
{
    EXPECT_EQ(fromRawValue<RangeAppMetric>("memory"), RangeAppMetric::memory);
    EXPECT_FALSE(fromRawValue<RangeAppMetric>("Memory"));
    EXPECT_EQ(label(RangeAppMetric::disk), "Disk");
}

TEST(RangeApp, CoveredSecondsOfSnapshots)
{
    const auto cover = [](Date date, float span) {
        const auto t = RangeApp::totals({snap(date, span, {TimelineOffender("A", 100, 1, 0, 0)})}, from, to,
                                        RangeAppMetric::cpu, 8);
        return t.empty() ? 0.0 : t[0].seconds;
    };
    EXPECT_EQ(cover(from + 100, 600), 400);
    EXPECT_EQ(cover(from + -300, 600), 0) << "touching the start is not inside";
    EXPECT_EQ(cover(from + 100, 0), 0);
    EXPECT_EQ(cover(from + 100, -60), 0);
    EXPECT_EQ(cover(from + 100, std::nanf("")), 0);
    EXPECT_EQ(cover(to + 100, 600), 200);
}

TEST(RangeApp, TotalsRankAndCut)
{
    EXPECT_TRUE(RangeApp::totals({}, to, from, RangeAppMetric::cpu, 8).empty());
    const std::vector<TimelineOffenderSnapshot> snapshots{
        snap(from + 15, 30, {TimelineOffender("Big", 0, 1'000'000'000, 0, 0), TimelineOffender("Beta", 50, 1, 0, 0)}),
        snap(from + 45, 30, {TimelineOffender("Big", 0, 2'000'000'000, 0, 0), TimelineOffender("alpha", 50, 1, 0, 0),
                             TimelineOffender("Alpha", 50, 1, 0, 0)}),
        snap(to + 3600, 60, {TimelineOffender("Outside", 99, 1, 0, 0)}),
    };
    const auto memory = RangeApp::totals(snapshots, from, to, RangeAppMetric::memory, 8);
    ASSERT_FALSE(memory.empty());
    EXPECT_EQ(memory[0].name, "Big");
    EXPECT_EQ(memory[0].averageMemory, 1'500'000'000u);
    EXPECT_EQ(memory[0].peakMemory, 2'000'000'000u);
    EXPECT_EQ(memory[0].seconds, 60);

    EXPECT_EQ(rangeInsightsNames(RangeApp::totals(snapshots, from, to, RangeAppMetric::cpu, 8)),
              (std::vector<std::string>{"Alpha", "Beta", "alpha"}))
        << "zero CPU is left out; equal values by code point";
    EXPECT_EQ(RangeApp::totals(snapshots, from, to, RangeAppMetric::cpu, 0).size(), 0u);
    const auto cpu = RangeApp::totals(snapshots, from, to, RangeAppMetric::cpu, 1);
    EXPECT_DOUBLE_EQ(cpu[0].cpuSeconds, 15);
    EXPECT_DOUBLE_EQ(cpu[0].cpuMinutes(), 0.25);
}

TEST(RangeApp, DamagedFiguresNeitherCrashNorWinRankings)
{
    const std::vector<TimelineOffenderSnapshot> snapshots{
        snap(from + 100, std::numeric_limits<float>::infinity(),
             {TimelineOffender("Huge", std::numeric_limits<float>::quiet_NaN(), UINT64_MAX, 0, 0)}),
        snap(from + 200, 60, {TimelineOffender("Normal", 10, 1, 0, 0)})};
    const auto cpu = RangeApp::totals(snapshots, from, to, RangeAppMetric::cpu, 8);
    EXPECT_EQ(rangeInsightsNames(cpu), (std::vector<std::string>{"Normal"}));
    const auto memory = RangeApp::totals(snapshots, from, to, RangeAppMetric::memory, 8);
    EXPECT_EQ(memory[0].averageMemory, UINT64_MAX) << "saturates instead of overflowing";
}

TEST(RangeApp, CpuShareSeries)
{
    EXPECT_TRUE(RangeApp::series("A", from, to, {}, 0, 4).empty());
    EXPECT_TRUE(RangeApp::series("A", to, from, {}, 4, 4).empty());
    // Bucket 0: the app at 50 % for half the recorded time, absent for the rest.
    const std::vector<TimelineOffenderSnapshot> snapshots{
        snap(from + 900, 1800, {TimelineOffender("A", 50, 1, 0, 0)}),
        snap(from + 2700, 1800, {TimelineOffender("B", 50, 1, 0, 0)}),
        snap(from + -100000, 1e9f, {}),  // centred long before: counts in the first bucket
    };
    const auto series = RangeApp::series("A", from, to, {snapshots[0], snapshots[1]}, 2, 4);
    ASSERT_EQ(series.size(), 2u);
    EXPECT_DOUBLE_EQ(series[0], 0.0625);
    EXPECT_DOUBLE_EQ(series[1], 0);
    EXPECT_EQ(RangeApp::series("A", from, to, snapshots, 2, 0)[0], 50.0 * 1800 / (3600 + 7200) / 100)
        << "a processor count below 1 counts as 1";
}

TEST(TimelinePeaks, EmptyAndCoverage)
{
    EXPECT_EQ(TimelinePeaks({}, from, to), TimelinePeaks());
    EXPECT_EQ(TimelinePeaks({sampleAt(from, 60)}, to, from), TimelinePeaks());
    EXPECT_EQ(TimelinePeaks({sampleAt(from + -10, 60)}, from, to).recordedSeconds, 20);
    EXPECT_EQ(TimelinePeaks({sampleAt(from + -30, 60)}, from, to).recordedSeconds, 0);
    EXPECT_FALSE(TimelinePeaks({sampleAt(from + -30, 60)}, from, to).cpu);

    const TimelinePeaks atEnd({sampleAt(to, 0, 0.7f)}, from, to);
    ASSERT_TRUE(atEnd.cpu);
    EXPECT_FLOAT_EQ(atEnd.cpu->value, 0.7f);
    EXPECT_EQ(atEnd.recordedSeconds, 0);

    const TimelinePeaks calm({sampleAt(from + 30, 60)}, from, to);
    EXPECT_FALSE(calm.pressure);
    EXPECT_FALSE(calm.thermal);
    EXPECT_EQ(calm.pressureSeconds, 0);
    EXPECT_EQ(calm.throttledSeconds, 0);
    EXPECT_EQ(calm.recordedSeconds, 60);
}

TEST(TimelinePeaks, WorstValuesKeepTheirFirstDate)
{
    std::vector<TimelineSample> samples;
    const uint8_t pressures[] = {2, 4, 2, 1};
    const uint8_t thermals[] = {1, 1, 2, 0};
    for (int i = 0; i < 4; ++i) {
        TimelineSample s = sampleAt(from + (30 + i * 60.0), 60, 0.3f);
        s.pressure = pressures[i];
        s.thermal = thermals[i];
        samples.push_back(s);
    }
    samples[1].cpuPeak = 0.9f;
    samples[0].batteryWatts = 0;
    samples[2].batteryWatts = -3;
    const TimelinePeaks peaks(samples, from, to);
    EXPECT_EQ(peaks.pressure, (TimelinePeaks::Peak{4, samples[1].date}));
    EXPECT_EQ(peaks.thermal, (TimelinePeaks::Peak{2, samples[2].date}));
    EXPECT_EQ(peaks.cpu, (TimelinePeaks::Peak{0.9f, samples[1].date}));
    EXPECT_FALSE(peaks.batteryDrain) << "0 and negative watts are no drain";
    EXPECT_EQ(peaks.pressureSeconds, 180);
    EXPECT_EQ(peaks.throttledSeconds, 60) << "fair is not throttled";
    EXPECT_EQ(peaks.recordedSeconds, 240);

    const TimelinePeaks fair({samples[0], samples[1]}, from, to);
    EXPECT_EQ(fair.thermal, (TimelinePeaks::Peak{1, samples[0].date}));
}

TEST(TimelinePeaks, DamagedReadingsAreSkipped)
{
    TimelineSample bad = sampleAt(from + 10, std::nanf(""), std::nanf(""));
    bad.cpuPeak = std::numeric_limits<float>::infinity();
    bad.batteryWatts = std::numeric_limits<float>::quiet_NaN();
    TimelineSample good = sampleAt(from + 100, 60, 0.4f);
    good.batteryWatts = 7;
    const TimelinePeaks peaks({bad, good}, from, to);
    EXPECT_EQ(peaks.cpu, (TimelinePeaks::Peak{0.4f, good.date}));
    EXPECT_EQ(peaks.batteryDrain, (TimelinePeaks::Peak{7, good.date}));
    EXPECT_EQ(peaks.recordedSeconds, 60);
}

}  // namespace
}  // namespace zentrol

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/status/MinuteSeries.h"
#include "core/status/WidgetSnapshotBuilder.h"

namespace zentrol {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr uint64_t gib = 1ULL << 30;
constexpr double mib = 1048576.0;

Date at(double seconds) { return Date::fromTimeIntervalSince1970(seconds); }

WidgetInputs inputs()
{
    WidgetInputs in;
    in.date = at(1000);
    in.health.level = StatusLevel::elevated;
    in.health.sentence = "Running warm.";
    return in;
}

const ZentrolWidgetSnapshot::Metric& metric(const ZentrolWidgetSnapshot& s, const char* tag)
{
    const auto* m = s.metric(tag);
    if (!m) throw std::runtime_error(std::string("no metric ") + tag);
    return *m;
}

TEST(WidgetSnapshotBuilder, OnlyTemperatureWithoutReadings)
{
    const auto s = WidgetSnapshotBuilder::build(inputs(), {});
    ASSERT_EQ(s.metrics.size(), 1u);
    EXPECT_EQ(s.metrics[0], (ZentrolWidgetSnapshot::Metric{"TEMP", "Nominal", "thermal", 0, std::nullopt}));
    EXPECT_EQ(s.generated, at(1000));
    EXPECT_EQ(s.healthSentence, "Running warm.");
    EXPECT_EQ(s.healthLevel, 1);
    EXPECT_EQ(s.version, 1);
}

TEST(WidgetSnapshotBuilder, MetricOrderAndCPU)
{
    auto in = inputs();
    in.cpu = 0.64;
    in.memory = MemorySnapshot{};
    in.memory->pageSize = 1;
    in.memory->totalBytes = 16 * gib;
    in.startupVolume = VolumeInfo();
    in.startupVolume->totalBytes = 500'000'000'000;
    in.startupVolume->availableBytes = 200'000'000'000;
    in.network = Throughput{1, 1};
    in.gpu = 0.1;
    std::vector<std::string> tags;
    for (const auto& m : WidgetSnapshotBuilder::build(in, {}).metrics) tags.push_back(m.tag);
    EXPECT_EQ(tags, (std::vector<std::string>{"CPU", "MEM", "DISK", "NET", "GPU", "TEMP"}));

    in = inputs();
    in.cpu = 0.64;
    EXPECT_EQ(metric(WidgetSnapshotBuilder::build(in, {}), "CPU"),
              (ZentrolWidgetSnapshot::Metric{"CPU", "64%", "all cores", 1, 0.64}));
    in.cpu = 0.85;
    in.coreSummary = "8 P · 4 E";
    EXPECT_EQ(metric(WidgetSnapshotBuilder::build(in, {}), "CPU").level, 2);
    EXPECT_EQ(metric(WidgetSnapshotBuilder::build(in, {}), "CPU").detail, "8 P · 4 E");
    in.cpu = 0.849;
    EXPECT_EQ(metric(WidgetSnapshotBuilder::build(in, {}), "CPU").level, 1);
    in.cpu = 1.3;
    EXPECT_EQ(metric(WidgetSnapshotBuilder::build(in, {}), "CPU"),
              (ZentrolWidgetSnapshot::Metric{"CPU", "100%", "8 P · 4 E", 2, 1.0}));
    in.cpu = nan;
    EXPECT_EQ(metric(WidgetSnapshotBuilder::build(in, {}), "CPU"),
              (ZentrolWidgetSnapshot::Metric{"CPU", "—", "8 P · 4 E", 0, std::nullopt}));
    in.gpu = 0.9;
    EXPECT_EQ(metric(WidgetSnapshotBuilder::build(in, {}), "GPU"),
              (ZentrolWidgetSnapshot::Metric{"GPU", "90%", "busy", 2, 0.9}));
    in.gpu = 0.7;
    EXPECT_EQ(metric(WidgetSnapshotBuilder::build(in, {}), "GPU").level, 1);
}

TEST(WidgetSnapshotBuilder, Memory)
{
    auto in = inputs();
    MemorySnapshot m;
    m.pageSize = 16384;
    m.totalBytes = 16 * gib;
    const uint64_t usedPages = static_cast<uint64_t>(12.3 * gib) / 16384;
    m.internalPages = usedPages + 100;
    m.purgeable = 100;
    in.memory = m;
    const auto mem = metric(WidgetSnapshotBuilder::build(in, {}), "MEM");
    EXPECT_EQ(mem.value, "12.3 GB");
    EXPECT_EQ(mem.detail, "of 16 GB");
    EXPECT_EQ(mem.level, 0);
    EXPECT_NEAR(*mem.fraction, 12.3 / 16, 1e-6);

    in.memory->internalPages = in.memory->totalBytes / 16384 * 95 / 100 + 100;
    EXPECT_EQ(metric(WidgetSnapshotBuilder::build(in, {}), "MEM").level, 1);
    in.memory->internalPages = in.memory->totalBytes / 16384 / 10 + 100;
    in.pressure = MemoryPressure::warning;
    EXPECT_EQ(metric(WidgetSnapshotBuilder::build(in, {}), "MEM").level, 1);
    in.pressure = MemoryPressure::critical;
    EXPECT_EQ(metric(WidgetSnapshotBuilder::build(in, {}), "MEM").level, 2);

    MemorySnapshot tiny;
    tiny.pageSize = 1;
    tiny.totalBytes = 512 * 1048576ULL;
    tiny.wired = 256 * 1048576ULL;
    in.memory = tiny;
    in.pressure = MemoryPressure::normal;
    const auto small = metric(WidgetSnapshotBuilder::build(in, {}), "MEM");
    EXPECT_EQ(small.value, "256.0 MB");
    EXPECT_EQ(small.detail, "of 512.0 MB");
    EXPECT_EQ(WidgetSnapshotBuilder::wholeGigabytesText(3 * gib / 2), "2 GB");
    EXPECT_EQ(WidgetSnapshotBuilder::gigabytesText(gib), "1.0 GB");
}

TEST(WidgetSnapshotBuilder, DiskLevels)
{
    struct Case {
        uint64_t total;
        uint64_t available;
        int64_t level;
    };
    const Case cases[] = {{500'000'000'000, 4'900'000'000, 2},
                          {500'000'000'000, 20'000'000'000, 2},
                          {500'000'000'000, 40'000'000'000, 0},
                          {100'000'000'000, 8'000'000'000, 1},
                          {100'000'000'000, 50'000'000'000, 0}};
    for (const Case& c : cases) {
        auto in = inputs();
        in.startupVolume = VolumeInfo();
        in.startupVolume->totalBytes = c.total;
        in.startupVolume->availableBytes = c.available;
        const auto disk = metric(WidgetSnapshotBuilder::build(in, {}), "DISK");
        EXPECT_EQ(disk.level, c.level) << c.total << " " << c.available;
        EXPECT_EQ(disk.detail, "free");
        EXPECT_DOUBLE_EQ(*disk.fraction, double(c.total - c.available) / double(c.total));
    }
    auto in = inputs();
    in.startupVolume = VolumeInfo();
    in.startupVolume->availableBytes = 40'000'000'000;
    in.startupVolume->totalBytes = 500'000'000'000;
    EXPECT_EQ(metric(WidgetSnapshotBuilder::build(in, {}), "DISK").value, "40.0 GB");
    in.startupVolume->totalBytes = 0;
    EXPECT_EQ(WidgetSnapshotBuilder::build(in, {}).metric("DISK"), nullptr);
}

TEST(WidgetSnapshotBuilder, NetworkAndTemperature)
{
    auto in = inputs();
    in.network = Throughput{30 * mib, 1 * mib};
    EXPECT_EQ(metric(WidgetSnapshotBuilder::build(in, {}), "NET"),
              (ZentrolWidgetSnapshot::Metric{"NET", "30M", "in", 1, std::nullopt}));
    in.network = Throughput{1 * mib, 100 * mib};
    EXPECT_EQ(metric(WidgetSnapshotBuilder::build(in, {}), "NET").detail, "out");
    EXPECT_EQ(metric(WidgetSnapshotBuilder::build(in, {}), "NET").level, 2);
    in.network = Throughput{5, 5};
    EXPECT_EQ(metric(WidgetSnapshotBuilder::build(in, {}), "NET").detail, "in");

    for (auto [thermal, level] : {std::pair{ThermalLevel::fair, 1}, std::pair{ThermalLevel::serious, 2},
                                  std::pair{ThermalLevel::critical, 2}}) {
        in.thermal = thermal;
        EXPECT_EQ(metric(WidgetSnapshotBuilder::build(in, {}), "TEMP").level, level);
        EXPECT_EQ(metric(WidgetSnapshotBuilder::build(in, {}), "TEMP").value, title(thermal));
    }
}

TEST(WidgetSnapshotBuilder, BusyAppsAndHistory)
{
    auto in = inputs();
    in.topApps = {{"one", 50}, {"two", nan}, {"three", -4}, {"four", 3}, {"five", 2}, {"six", 1}, {"seven", 0.5}};
    auto s = WidgetSnapshotBuilder::build(in, {});
    std::vector<std::string> names;
    for (const auto& a : s.topApps) names.push_back(a.name);
    EXPECT_EQ(names, (std::vector<std::string>{"one", "three", "four", "five", "six"}));
    EXPECT_EQ(s.topApps[1].cpuPercent, 0);

    in.topApps = {{std::string(50, 'x'), 1}, {std::string(40, 'y'), 1}};
    s = WidgetSnapshotBuilder::build(in, {});
    EXPECT_EQ(s.topApps[0].name, std::string(40, 'x'));
    EXPECT_EQ(s.topApps[1].name, std::string(40, 'y'));

    std::vector<double> history(100);
    for (size_t i = 0; i < history.size(); ++i) history[i] = double(i);
    s = WidgetSnapshotBuilder::build(in, history);
    ASSERT_EQ(s.cpuHistory.size(), 60u);
    EXPECT_EQ(s.cpuHistory.front(), 40);
    EXPECT_EQ(WidgetSnapshotBuilder::build(in, std::vector<double>(10, 0.1)).cpuHistory.size(), 10u);
}

TEST(MinuteSeries, AveragesMinutesAndRestartsAfterAGap)
{
    MinuteSeries series(60);
    series.add(0.25, at(600));
    series.add(0.75, at(630));
    series.add(0.6, at(660));
    EXPECT_EQ(series.values(), (std::vector<double>{0.5, 0.6}));
    series.add(nan, at(700));
    EXPECT_EQ(series.values(), (std::vector<double>{0.5, 0.6}));

    MinuteSeries tenMinutes = series;
    tenMinutes.add(0.9, at(660 + 600));  // ten minutes on: kept
    EXPECT_EQ(tenMinutes.values(), (std::vector<double>{0.5, 0.6, 0.9}));
    series.add(0.9, at(660 + 660));  // eleven: starts over
    EXPECT_EQ(series.values(), (std::vector<double>{0.9}));
    series.add(0.1, at(0));  // backwards: closes the minute, keeps the history
    EXPECT_EQ(series.values(), (std::vector<double>{0.9, 0.1}));

    MinuteSeries full(60);
    for (int m = 0; m < 61; ++m) full.add(m, at(m * 60.0));
    full.add(61, at(61 * 60.0));
    ASSERT_EQ(full.points.size(), 60u);
    EXPECT_EQ(full.points.front(), 1);
    const auto values = full.values();
    ASSERT_EQ(values.size(), 60u);
    EXPECT_EQ(values.front(), 2);
    EXPECT_EQ(values.back(), 61);
    EXPECT_TRUE(MinuteSeries(0).values().empty());

    MinuteSeries negative(60);
    negative.add(1, at(-30));  // minute 0, truncated toward zero
    negative.add(3, at(-1));
    EXPECT_EQ(negative.values(), (std::vector<double>{2}));
}

}  // namespace
}  // namespace zentrol

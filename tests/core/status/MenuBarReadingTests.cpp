#include <gtest/gtest.h>

#include <map>

#include "core/status/DashboardItemState.h"
#include "core/status/MenuBarReading.h"

namespace zentrol {
namespace {

constexpr double MiB = 1'048'576;

MenuBarSources empty() { return {}; }

MemorySnapshot memory(uint64_t usedPages, uint64_t totalPages)
{
    MemorySnapshot m;
    m.pageSize = 4096;
    m.totalBytes = totalPages * 4096;
    m.internalPages = usedPages;
    return m;
}

TEST(MenuBarReading, ANewMonitorGivesPlaceholdersAndNormalLevels)
{
    const MenuBarSources s = empty();
    const std::map<MenuBarMetric, std::string> texts{
        {MenuBarMetric::cpu, "—"},          {MenuBarMetric::memory, "—"}, {MenuBarMetric::network, "↓— ↑—"},
        {MenuBarMetric::disk, "R— W—"},     {MenuBarMetric::gpu, "—"},    {MenuBarMetric::battery, "—"}};
    for (const auto& [metric, text] : texts) {
        SCOPED_TRACE(std::string(rawValue(metric)));
        const auto r = MenuBarReading::make(metric, s);
        EXPECT_EQ(r.text, text);
        EXPECT_EQ(r.level, StatusLevel::normal);
        EXPECT_TRUE(r.history.empty());
        const bool twoSeries = metric == MenuBarMetric::network || metric == MenuBarMetric::disk;
        ASSERT_EQ(r.secondary.has_value(), twoSeries);
        if (twoSeries) {
            EXPECT_TRUE(r.secondary->empty());
        }
    }
    const auto mem = MenuBarReading::make(MenuBarMetric::memory, s);
    ASSERT_TRUE(mem.extras.lines);
    EXPECT_EQ(mem.extras.lines->first, "U —");
    EXPECT_EQ(mem.extras.lines->second, "F —");
    EXPECT_EQ(mem.extras.ringText, "—");
    EXPECT_FALSE(mem.extras.ringFraction);
    for (StatusLevel l : menuBarLevels(s)) EXPECT_EQ(l, StatusLevel::normal);
}

TEST(MenuBarReading, CPUAboveOneIsCappedInTheTextTheLevelAndTheHistory)
{
    MenuBarSources s;
    s.cpu = HostCPUUsage{0.8, 0.5};
    SystemHistoryPoint p;
    p.cpuUser = 0.9;
    p.cpuSystem = 0.4;
    s.history = {p};
    const auto r = MenuBarReading::make(MenuBarMetric::cpu, s);
    EXPECT_EQ(r.text, "100%");
    EXPECT_EQ(r.level, StatusLevel::critical);
    EXPECT_EQ(r.history, std::vector<double>{100});
    EXPECT_EQ(r.maxValue, 100);
}

TEST(MenuBarReading, LevelThresholds)
{
    struct Case {
        const char* name;
        MenuBarMetric metric;
        std::function<void(MenuBarSources&)> set;
        StatusLevel level;
    };
    const std::vector<Case> cases{
        {"cpu 0.59", MenuBarMetric::cpu, [](auto& s) { s.cpu = HostCPUUsage{0.59, 0}; }, StatusLevel::normal},
        {"cpu 0.60", MenuBarMetric::cpu, [](auto& s) { s.cpu = HostCPUUsage{0.3, 0.3}; }, StatusLevel::elevated},
        {"cpu 0.85", MenuBarMetric::cpu, [](auto& s) { s.cpu = HostCPUUsage{0.85, 0}; }, StatusLevel::critical},
        {"network 60 + 40 MiB/s", MenuBarMetric::network, [](auto& s) { s.network = Throughput{60 * MiB, 40 * MiB}; },
         StatusLevel::critical},
        {"network 25 MiB/s", MenuBarMetric::network, [](auto& s) { s.network = Throughput{25 * MiB, 0}; },
         StatusLevel::elevated},
        {"disk 80 MiB/s", MenuBarMetric::disk, [](auto& s) { s.disk = Throughput{40 * MiB, 40 * MiB}; },
         StatusLevel::elevated},
        {"disk 300 MiB/s", MenuBarMetric::disk, [](auto& s) { s.disk = Throughput{300 * MiB, 0}; },
         StatusLevel::critical},
        {"gpu 0.7", MenuBarMetric::gpu, [](auto& s) { s.gpu = 0.7; }, StatusLevel::elevated},
        {"gpu 0.9", MenuBarMetric::gpu, [](auto& s) { s.gpu = 0.9; }, StatusLevel::critical},
        {"gpu not finite", MenuBarMetric::gpu, [](auto& s) { s.gpu = std::nan(""); }, StatusLevel::normal},
        {"memory pressure warning", MenuBarMetric::memory,
         [](auto& s) {
             s.memory = memory(10, 100);
             s.pressure = MemoryPressure::warning;
         },
         StatusLevel::elevated},
        {"battery 5% on AC", MenuBarMetric::battery,
         [](auto& s) { s.power = PowerStatus{5, false, true, std::nullopt}; }, StatusLevel::normal},
        {"battery 5% on battery", MenuBarMetric::battery,
         [](auto& s) { s.power = PowerStatus{5, false, false, std::nullopt}; }, StatusLevel::critical},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MenuBarSources s;
        c.set(s);
        EXPECT_EQ(MenuBarReading::make(c.metric, s).level, c.level);
    }
}

TEST(MenuBarReading, BatteryTextShowsWattsWhenReportedElseThePercentage)
{
    MenuBarSources s;
    s.power = PowerStatus{87, false, false, 12.34};
    auto r = MenuBarReading::make(MenuBarMetric::battery, s);
    EXPECT_EQ(r.text, "12.3W");
    ASSERT_TRUE(r.extras.battery);
    EXPECT_EQ(r.extras.battery->text, "87");
    EXPECT_DOUBLE_EQ(r.extras.battery->fill, 0.87);
    s.power->watts.reset();
    EXPECT_EQ(MenuBarReading::make(MenuBarMetric::battery, s).text, "87%");
    s.power->percent.reset();
    EXPECT_EQ(MenuBarReading::make(MenuBarMetric::battery, s).text, "—");
}

TEST(MenuBarReading, NetworkAndDiskTextsAndScales)
{
    MenuBarSources s;
    s.network = Throughput{1.5 * MiB, 512 * 1024};
    s.disk = Throughput{20 * MiB, 2 * 1024};
    SystemHistoryPoint p;
    p.networkIn = 10;
    p.networkOut = 20;
    s.history = {p, p};
    const auto net = MenuBarReading::make(MenuBarMetric::network, s);
    EXPECT_EQ(net.text, "↓1.5M ↑512K");
    EXPECT_EQ(net.floor, 262144);
    EXPECT_FALSE(net.maxValue);
    EXPECT_EQ(net.secondary, (std::vector<double>{20, 20}));
    const auto disk = MenuBarReading::make(MenuBarMetric::disk, s);
    EXPECT_EQ(disk.text, "R20M W2K");
    EXPECT_EQ(disk.floor, 1048576);
    ASSERT_TRUE(disk.extras.lines);
    EXPECT_EQ(disk.extras.lines->first, "R 20M");
}

TEST(MenuBarReading, DiskRingFollowsTheStartupVolume)
{
    MenuBarSources s;
    s.startupVolume = VolumeInfo{};
    EXPECT_FALSE(MenuBarReading::make(MenuBarMetric::disk, s).extras.ringFraction) << "no ring for a zero total";
    s.startupVolume->totalBytes = 1'000'000'000'000;
    s.startupVolume->availableBytes = 2'000'000'000'000;
    auto r = MenuBarReading::make(MenuBarMetric::disk, s);
    ASSERT_TRUE(r.extras.ringFraction);
    EXPECT_EQ(*r.extras.ringFraction, 0);
    s.startupVolume->availableBytes = 250'000'000'000;
    r = MenuBarReading::make(MenuBarMetric::disk, s);
    EXPECT_DOUBLE_EQ(*r.extras.ringFraction, 0.75);
    EXPECT_EQ(r.extras.ringText, "250G");
}

TEST(MenuBarReading, FreeSpaceTextUsesDecimalUnits)
{
    EXPECT_EQ(MenuBarExtras::freeSpaceText(999'600'000), "1000M");
    EXPECT_EQ(MenuBarExtras::freeSpaceText(250'000'000'000), "250G");
    EXPECT_EQ(MenuBarExtras::freeSpaceText(1'500'000'000'000), "1.5T");
}

TEST(MenuBarReading, MemoryUsedAboveTheTotalShowsTheTotal)
{
    MenuBarSources s;
    s.memory = memory(200, 100);
    const auto r = MenuBarReading::make(MenuBarMetric::memory, s);
    EXPECT_EQ(r.text, "100%");
    ASSERT_TRUE(r.extras.lines);
    EXPECT_EQ(r.extras.lines->second, "F 0M");
}

TEST(MenuBarRenderKey, NamesTheValidatedStyleAndStepsPerCoreBarsByFivePercent)
{
    MenuBarReading r;
    r.text = "42%";
    const MenuBarDrawOptions options;
    const auto key = menuBarRenderKey(MenuBarItemStyle::ring, MenuBarPalette::standard, MenuBarMetric::battery,
                                      options, r);
    // Battery offers no ring: the key names the style it falls back to.
    EXPECT_EQ(key.rfind("value|standard|0|regular|false|system|42%", 0), 0u) << key;

    const auto perCore = [&](double usage) {
        MenuBarReading c;
        c.extras.cores = {MenuBarCoreBars::Bar{usage, false}};
        return menuBarRenderKey(MenuBarItemStyle::perCore, MenuBarPalette::standard, MenuBarMetric::cpu, options, c);
    };
    EXPECT_EQ(perCore(0.49), perCore(0.51));
    EXPECT_NE(perCore(0.12), perCore(0.13));

    r.history = {12.5, 3};
    EXPECT_EQ(menuBarRenderKey(MenuBarItemStyle::graph, MenuBarPalette::monochrome, MenuBarMetric::cpu, options, r),
              "graph|monochrome|0|regular|false|system|2|12.5|3.0|0.0");
}

TEST(MenuBarLevelColor, NoneForNormalAndMonochrome)
{
    EXPECT_FALSE(menuBarLevelColor(StatusLevel::normal, MenuBarPalette::standard));
    EXPECT_FALSE(menuBarLevelColor(StatusLevel::critical, MenuBarPalette::monochrome));
    EXPECT_EQ(menuBarLevelColor(StatusLevel::critical, MenuBarPalette::standard), (MenuBarRGB{1.0, 0.23, 0.19}));
    EXPECT_EQ(menuBarLevelColor(StatusLevel::elevated, MenuBarPalette::colorBlind), (MenuBarRGB{0.90, 0.62, 0.0}));
}

TEST(MenuBarBadge, AnAlertKeepsTheBadgeElevatedForTenMinutes)
{
    const Date now = Date::fromTimeIntervalSince1970(1'750'000'000);
    const std::vector<StatusLevel> normal(7, StatusLevel::normal);
    EXPECT_EQ(DashboardBadge::level(normal, now + (-60.0), now), StatusLevel::elevated);
    EXPECT_EQ(DashboardBadge::level(normal, now + (-601.0), now), StatusLevel::normal);
}

struct Stored {
    std::map<std::string, bool, std::less<>> bools;
    std::map<std::string, std::string, std::less<>> strings;
    SettingBoolLookup boolLookup() const
    {
        return [this](std::string_view k) -> std::optional<bool> {
            const auto it = bools.find(k);
            return it == bools.end() ? std::nullopt : std::optional(it->second);
        };
    }
    SettingStringLookup stringLookup() const
    {
        return [this](std::string_view k) -> std::optional<std::string> {
            const auto it = strings.find(k);
            return it == strings.end() ? std::nullopt : std::optional(it->second);
        };
    }
};

TEST(MenuBarLayoutChoice, DetailedTurnsOnCPUAndMemoryOnlyWhenNoMetricIsOn)
{
    Stored none;
    auto writes = MenuBarLayoutChoice::writes(MenuBarLayoutMode::detailed, none.boolLookup(), none.stringLookup());
    EXPECT_EQ(writes.turnOn, (std::vector<std::string>{"zentrol.menubar.cpu.visible", "zentrol.menubar.memory.visible"}));
    EXPECT_EQ(writes.layout, "detailed");

    Stored gpu;
    gpu.bools["zentrol.menubar.gpu.visible"] = true;
    writes = MenuBarLayoutChoice::writes(MenuBarLayoutMode::detailed, gpu.boolLookup(), gpu.stringLookup());
    EXPECT_TRUE(writes.turnOn.empty());
    writes = MenuBarLayoutChoice::writes(MenuBarLayoutMode::iconOnly, none.boolLookup(), none.stringLookup());
    EXPECT_TRUE(writes.turnOn.empty());
    EXPECT_EQ(writes.layout, "iconOnly");
}

TEST(MenuBarLayoutChoice, AWronglyCasedLayoutCountsAsNotChosen)
{
    Stored s;
    s.strings["zentrol.menubar.layout"] = "Detailed";
    EXPECT_EQ(MenuBarLayoutChoice::current(s.boolLookup(), s.stringLookup()), MenuBarLayoutMode::compact);
    EXPECT_FALSE(MenuBarLayoutChoice::settledLayout(s.boolLookup(), s.stringLookup())) << "compact is never stored";
    s.bools["zentrol.menubar.gpu.visible"] = true;
    EXPECT_EQ(MenuBarLayoutChoice::settledLayout(s.boolLookup(), s.stringLookup()), "detailed");
    s.strings["zentrol.menubar.layout"] = "iconOnly";
    EXPECT_FALSE(MenuBarLayoutChoice::settledLayout(s.boolLookup(), s.stringLookup()));
    EXPECT_FALSE(MenuBarLayoutChoice::sizeSectionEnabled(s.boolLookup(), s.stringLookup()));
    s.strings["zentrol.menubar.layout"] = "compact";
    EXPECT_TRUE(MenuBarLayoutChoice::sizeSectionEnabled(s.boolLookup(), s.stringLookup()));
}

TEST(MenuBarDrawOptions, ReadsSizeBoldAndFont)
{
    Stored s;
    EXPECT_EQ(MenuBarDrawOptions::fromSettings(s.stringLookup(), s.boolLookup()).cacheKey(), "regular|false|system");
    s.strings["zentrol.menubar.size"] = "large";
    s.bools["zentrol.menubar.bold"] = true;
    s.strings["zentrol.appearance.numberFont"] = "mono";
    EXPECT_EQ(MenuBarDrawOptions::fromSettings(s.stringLookup(), s.boolLookup()).cacheKey(), "large|true|mono");
    s.strings["zentrol.menubar.size"] = "Large";
    EXPECT_EQ(MenuBarDrawOptions::fromSettings(s.stringLookup(), s.boolLookup()).size, MenuBarSize::regular);
}

}  // namespace
}  // namespace zentrol

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/status/Breathing.h"
#include "core/status/Contributors.h"
#include "core/status/MenuBarMetric.h"
#include "core/status/MetricBar.h"
#include "core/common/StatusLevel.h"
#include "core/status/TileStatus.h"

namespace zentrol {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(StatusLevel, RawValuesLabelsAndOrder)
{
    EXPECT_EQ(statusLevelFromRaw(0), StatusLevel::normal);
    EXPECT_EQ(statusLevelFromRaw(2), StatusLevel::critical);
    EXPECT_EQ(statusLevelFromRaw(3), std::nullopt);
    EXPECT_EQ(statusLevelFromRaw(-1), std::nullopt);
    EXPECT_EQ(label(StatusLevel::critical), "High");
    EXPECT_LT(StatusLevel::normal, StatusLevel::elevated);
    EXPECT_LT(StatusLevel::elevated, StatusLevel::critical);
}

TEST(StatusLevel, TileKindsTitlesAndSymbols)
{
    EXPECT_EQ(fromRawValue<TileKind>("gpu"), TileKind::gpu);
    EXPECT_EQ(fromRawValue<TileKind>("GPU"), std::nullopt);
    EXPECT_EQ(title(TileKind::thermal), "Thermal");
    EXPECT_EQ(systemImage(TileKind::gpu), "cube.transparent");
    EXPECT_EQ(systemImage(TileKind::battery), "battery.75percent");
}

TEST(StatusThresholds, LevelsReachTheThresholdInclusively)
{
    struct Case {
        TileKind kind;
        std::optional<double> value;
        StatusLevel expected;
    };
    const Case cases[] = {
        {TileKind::cpu, 0.85, StatusLevel::critical},        {TileKind::cpu, 0.6, StatusLevel::elevated},
        {TileKind::cpu, 0.5999, StatusLevel::normal},        {TileKind::cpu, nan, StatusLevel::normal},
        {TileKind::cpu, std::nullopt, StatusLevel::normal},  {TileKind::cpu, inf, StatusLevel::normal},
        {TileKind::disk, 314'572'800, StatusLevel::critical}, {TileKind::disk, 83'886'079, StatusLevel::normal},
        {TileKind::network, 26'214'400, StatusLevel::elevated}, {TileKind::gpu, 0.9, StatusLevel::critical},
        {TileKind::thermal, 1, StatusLevel::elevated},       {TileKind::battery, 35, StatusLevel::critical},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusThresholds::standard(c.kind).level(c.value), c.expected)
            << rawValue(c.kind) << " " << c.value.value_or(-1);
}

TEST(TileStatus, MemoryPressureDecidesBeforeTheUsedFraction)
{
    EXPECT_EQ(TileStatus::memoryLevel(0.95, MemoryPressure::normal), StatusLevel::elevated);
    EXPECT_EQ(TileStatus::memoryLevel(0.80, MemoryPressure::normal), StatusLevel::elevated);
    EXPECT_EQ(TileStatus::memoryLevel(0.7999, MemoryPressure::normal), StatusLevel::normal);
    EXPECT_EQ(TileStatus::memoryLevel(0.10, MemoryPressure::critical), StatusLevel::critical);
    EXPECT_EQ(TileStatus::memoryLevel(0.10, MemoryPressure::warning), StatusLevel::elevated);
    EXPECT_EQ(TileStatus::memoryLevel(nan, MemoryPressure::normal), StatusLevel::normal);
    EXPECT_EQ(TileStatus::thermalLevel(ThermalLevel::fair), StatusLevel::elevated);
    EXPECT_EQ(TileStatus::thermalLevel(ThermalLevel::serious), StatusLevel::critical);
}

TEST(TileStatus, BatteryIsOnlyAlarmingOnBattery)
{
    const auto power = [](std::optional<int64_t> percent, bool charging, bool ac, std::optional<double> watts) {
        PowerStatus p;
        p.percent = percent;
        p.isCharging = charging;
        p.isOnACPower = ac;
        p.watts = watts;
        return std::optional<PowerStatus>(p);
    };
    EXPECT_EQ(TileStatus::batteryLevel(power(5, true, false, 3)), StatusLevel::normal);
    EXPECT_EQ(TileStatus::batteryLevel(power(5, false, true, 3)), StatusLevel::normal);
    EXPECT_EQ(TileStatus::batteryLevel(power(5, false, false, 3)), StatusLevel::critical);
    EXPECT_EQ(TileStatus::batteryLevel(power(10, false, false, std::nullopt)), StatusLevel::critical);
    EXPECT_EQ(TileStatus::batteryLevel(power(50, false, false, 35.0)), StatusLevel::critical);
    EXPECT_EQ(TileStatus::batteryLevel(power(50, false, false, 20.0)), StatusLevel::elevated);
    EXPECT_EQ(TileStatus::batteryLevel(power(50, false, false, 19.9)), StatusLevel::normal);
    EXPECT_EQ(TileStatus::batteryLevel(power(std::nullopt, false, false, nan)), StatusLevel::normal);
    EXPECT_EQ(TileStatus::batteryLevel(std::nullopt), StatusLevel::normal);
}

TEST(TileStatus, LoadIsScaledByTheCriticalValueAndClamped)
{
    EXPECT_EQ(TileStatus::load(TileKind::thermal, 3), 1);
    EXPECT_EQ(TileStatus::load(TileKind::thermal, 1), 0.5);
    EXPECT_EQ(TileStatus::load(TileKind::disk, 157'286'400), 0.5);
    EXPECT_EQ(TileStatus::load(TileKind::network, 47'185'920), 0.5);
    EXPECT_EQ(TileStatus::load(TileKind::battery, 17.5), 0.5);
    EXPECT_EQ(TileStatus::load(TileKind::cpu, -0.3), 0);
    EXPECT_EQ(TileStatus::load(TileKind::gpu, nan), 0);
    EXPECT_EQ(TileStatus::load(TileKind::memory, std::nullopt), 0);
}

TEST(Breathing, PeriodAndOpacity)
{
    EXPECT_DOUBLE_EQ(Breathing::period(0.5), 2.45);
    EXPECT_DOUBLE_EQ(Breathing::period(2), 0.9);
    EXPECT_DOUBLE_EQ(Breathing::period(-1), 4.0);
    EXPECT_DOUBLE_EQ(Breathing::period(nan), 4.0);
    EXPECT_DOUBLE_EQ(Breathing::period(inf), 4.0);
    for (double load : {0.0, 0.5, 1.0, -1.0, nan}) EXPECT_DOUBLE_EQ(Breathing::opacity(load, 0), 0.25) << load;
    // Halfway through a breath the wave peaks: 0.25 + 0.75 × amplitude.
    EXPECT_DOUBLE_EQ(Breathing::opacity(1, 0.45), 1.0);
    EXPECT_DOUBLE_EQ(Breathing::opacity(0, 2.0), 0.25 + 0.75 * 0.35);
    EXPECT_DOUBLE_EQ(Breathing::opacity(0, -2.0), 0.25 + 0.75 * 0.35);
    EXPECT_DOUBLE_EQ(Breathing::opacity(nan, 2.0), 0.25 + 0.75 * 0.35);
    EXPECT_DOUBLE_EQ(Breathing::opacity(0.5, inf), 0.25);
}

TEST(MetricBar, SquareRootFillWithASliver)
{
    EXPECT_DOUBLE_EQ(MetricBar::fraction(25, 100), 0.5);
    EXPECT_DOUBLE_EQ(MetricBar::fraction(1, 100), 0.1);
    EXPECT_DOUBLE_EQ(MetricBar::fraction(0.0001, 100), 0.02);
    EXPECT_DOUBLE_EQ(MetricBar::fraction(200, 100), 1);
    for (double max : {0.0, -1.0, inf, nan}) EXPECT_EQ(MetricBar::fraction(5, max), 0) << max;
    for (std::optional<double> v : {std::optional<double>(), std::optional<double>(0), std::optional<double>(-3),
                                    std::optional<double>(nan)})
        EXPECT_EQ(MetricBar::fraction(v, 100), 0);
}

ProcessRow statusLevelRow(int32_t pid, std::optional<double> cpu, std::optional<uint64_t> footprint = std::nullopt,
               std::optional<uint64_t> resident = std::nullopt)
{
    ProcessRow r;
    r.sample.pid = pid;
    r.sample.name = "p" + std::to_string(pid);
    r.cpuPercent = cpu;
    r.sample.footprintBytes = footprint;
    r.sample.residentBytes = resident;
    return r;
}

std::vector<int32_t> pids(const std::vector<ProcessRow>& rows)
{
    std::vector<int32_t> out;
    for (const auto& r : rows) out.push_back(r.sample.pid);
    return out;
}

TEST(Contributors, HeaviestFirstTiesByLowerPid)
{
    std::vector<ProcessRow> rows = {statusLevelRow(30, 12), statusLevelRow(10, 50), statusLevelRow(20, 12), statusLevelRow(40, 0), statusLevelRow(50, std::nullopt),
                                    statusLevelRow(60, nan)};
    EXPECT_EQ(pids(Contributors::top(MenuBarMetric::cpu, rows, 10)), (std::vector<int32_t>{10, 20, 30}));
    EXPECT_EQ(pids(Contributors::top(MenuBarMetric::cpu, rows, 2)), (std::vector<int32_t>{10, 20}));
    EXPECT_TRUE(Contributors::top(MenuBarMetric::cpu, rows, 0).empty());

    rows = {statusLevelRow(1, 1, 100, 900), statusLevelRow(2, 1, std::nullopt, 500), statusLevelRow(3, 1)};
    EXPECT_EQ(pids(Contributors::top(MenuBarMetric::memory, rows, 5)), (std::vector<int32_t>{2, 1}));

    rows[0].ioRates = ProcessIORates{10, 5, 0, 0};
    rows[1].ioRates = ProcessIORates{1, 100, 0, 0};
    rows[2].energyImpact = 3;
    EXPECT_EQ(pids(Contributors::top(MenuBarMetric::disk, rows, 5)), (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(pids(Contributors::top(MenuBarMetric::battery, rows, 5)), (std::vector<int32_t>{3}));
    EXPECT_TRUE(Contributors::top(MenuBarMetric::network, rows, 5).empty());
    EXPECT_TRUE(Contributors::top(MenuBarMetric::gpu, rows, 5).empty());
}

TEST(MenuBarMetric, Table)
{
    EXPECT_EQ(shortLabel(MenuBarMetric::disk), "DSK");
    EXPECT_EQ(tileKind(MenuBarMetric::network), TileKind::network);
    EXPECT_EQ(sortKey(MenuBarMetric::disk), ProcessSortKey::diskWrite);
    EXPECT_EQ(sortKey(MenuBarMetric::battery), ProcessSortKey::energy);
    EXPECT_EQ(sortKey(MenuBarMetric::gpu), std::nullopt);
    EXPECT_TRUE(isVisibleByDefault(MenuBarMetric::memory));
    EXPECT_FALSE(isVisibleByDefault(MenuBarMetric::network));
    EXPECT_TRUE(hasTwoLineForm(MenuBarMetric::disk));
    EXPECT_FALSE(hasTwoLineForm(MenuBarMetric::gpu));
    EXPECT_EQ(visibleKey(MenuBarMetric::cpu), "zentrol.menubar.cpu.visible");
    EXPECT_EQ(styleKey(MenuBarMetric::battery), "zentrol.menubar.battery.style");
    EXPECT_EQ(fromRawValue<MenuBarMetric>("Network"), std::nullopt);
    EXPECT_EQ(EnumCases<ProcessSortKey>::all.size(), 15u);
}

}  // namespace
}  // namespace zentrol

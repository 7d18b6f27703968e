#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/status/MenuBarCoreBars.h"
#include "core/status/MenuBarGeometry.h"
#include "core/status/MenuBarStackText.h"
#include "core/common/NumberStyle.h"

namespace zentrol {
namespace {

TEST(MenuBarGeometry, SizesAndCompactLayout)
{
    const MenuBarGeometry regular(MenuBarSize::regular), large(MenuBarSize::large);
    EXPECT_EQ(regular.height, 18);
    EXPECT_EQ(large.valueFontSize, 14);
    EXPECT_EQ(large.barWidth, 3);
    EXPECT_EQ(large.maxBars, 16);
    EXPECT_EQ(regular.coreBarsWidth(10), 34);
    EXPECT_EQ(regular.coreBarsWidth(0), 2.5);
    EXPECT_EQ(regular.coreBarsWidth(100), 16 * 2.5 + 15);
    EXPECT_EQ(regular.batteryWithBoltWidth(), 25 + 2 + 3 + 7);
    EXPECT_EQ(MenuBarSparkline::width(MenuBarSize::large), 26);

    const MenuBarCompactGeometry compact(MenuBarSize::regular);
    EXPECT_EQ(compact.tesselY(), 1);
    EXPECT_EQ(compact.textX(), 19);
    EXPECT_EQ(compact.valueX(12.3), 34);
    EXPECT_EQ(compact.width(12.3, 20.1), 55);
    EXPECT_EQ(MenuBarCompactGeometry(MenuBarSize::large).bottomBaseline, 18);
}

TEST(MenuBarCompact, Percent)
{
    EXPECT_EQ(MenuBarCompact::percent(0.994), 99);
    EXPECT_EQ(MenuBarCompact::percent(0.995), 100);
    EXPECT_EQ(MenuBarCompact::percent(1.7), 100);
    EXPECT_EQ(MenuBarCompact::percent(-0.2), 0);
    EXPECT_EQ(MenuBarCompact::percent(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    EXPECT_EQ(MenuBarCompact::percent(std::nullopt), std::nullopt);
}

TEST(MenuBarWidth, TemplatesAndSteadyWidth)
{
    EXPECT_EQ(MenuBarWidth::templates(MenuBarMetric::disk), (std::vector<std::string_view>{"R8888M W8888M", "R8.8G W8.8G"}));
    EXPECT_EQ(MenuBarStackText::templates(MenuBarMetric::cpu).size(), 0u);
    EXPECT_EQ(MenuBarStackText::templates(MenuBarMetric::network).size(), 4u);
    EXPECT_EQ(MenuBarWidth::resolved(30, {28, 41}), 41);
    EXPECT_EQ(MenuBarWidth::resolved(30, {}), 30);
    EXPECT_EQ(MenuBarWidth::resolved(50, {28, 41}), 50);
}

std::vector<std::pair<double, bool>> menuBarGeometrySummary(const std::vector<MenuBarCoreBars::Bar>& bars)
{
    std::vector<std::pair<double, bool>> out;
    for (const auto& b : bars) out.emplace_back(b.usage, b.isEfficiency);
    return out;
}

TEST(MenuBarCoreBars, FoldsRunsOfOneKind)
{
    using K = CoreKind;
    const std::vector<K> eightKinds = {K::performance, K::performance, K::performance, K::performance,
                                       K::efficiency,  K::efficiency,  K::efficiency,  K::efficiency};
    auto bars = MenuBarCoreBars::bars(std::vector<double>(8, 0.5), eightKinds, 16);
    ASSERT_EQ(bars.size(), 8u);
    EXPECT_FALSE(bars[3].isEfficiency);
    EXPECT_TRUE(bars[4].isEfficiency);

    std::vector<K> tenKinds(6, K::performance);
    tenKinds.insert(tenKinds.end(), 4, K::efficiency);
    const std::vector<double> usages = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.4};
    bars = MenuBarCoreBars::bars(usages, tenKinds, 4);
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_DOUBLE_EQ(bars[0].usage, 0.2);
    EXPECT_DOUBLE_EQ(bars[1].usage, 0.5);
    EXPECT_DOUBLE_EQ(bars[2].usage, 0.8);
    EXPECT_DOUBLE_EQ(bars[3].usage, 1.0);  // 1.4 counts as 1
    EXPECT_TRUE(bars[2].isEfficiency);

    EXPECT_EQ(MenuBarCoreBars::bars(std::vector<double>(20, 0.25), {}, 16).size(), 10u);
    // Kinds that run out part-way: a core without a kind never joins one with a kind.
    bars = MenuBarCoreBars::bars(std::vector<double>(6, 0.5), {K::efficiency, K::efficiency, K::efficiency}, 2);
    EXPECT_EQ(menuBarGeometrySummary(bars), (std::vector<std::pair<double, bool>>{{0.5, true}, {0.5, false}}));
    EXPECT_EQ(MenuBarCoreBars::bars({std::numeric_limits<double>::quiet_NaN()}, {}, 4)[0].usage, 0);
    EXPECT_TRUE(MenuBarCoreBars::bars({}, {}, 4).empty());
    EXPECT_TRUE(MenuBarCoreBars::bars({0.5}, {}, 0).empty());
}

TEST(MenuBarStackText, MemoryText)
{
    struct Case {
        std::optional<uint64_t> bytes;
        const char* text;
    };
    const Case cases[] = {{536'870'912, "512M"},       {1'073'741'823, "1024M"}, {1'073'741'824, "1.0G"},
                          {107'374'182'400, "100G"},   {1ULL << 40, "1.0T"},     {std::nullopt, "—"},
                          {107'374'182'399, "100.0G"}, {0, "0M"}};
    for (const Case& c : cases) EXPECT_EQ(MenuBarStackText::memoryText(c.bytes), c.text);
}

TEST(MenuBarStackText, Lines)
{
    const uint64_t gib = 1ULL << 30;
    EXPECT_EQ(MenuBarStackText::memory(12 * gib, 8 * gib), std::make_pair(std::string("U 12.0G"), std::string("F 0M")));
    EXPECT_EQ(MenuBarStackText::memory(std::nullopt, 8 * gib).second, "F —");
    EXPECT_EQ(MenuBarStackText::disk(2'097'152, std::nullopt),
              std::make_pair(std::string("R 2.0M"), std::string("W —")));
    EXPECT_EQ(MenuBarStackText::network(500'000, 2048, NetworkUnit::bits),
              std::make_pair(std::string("↓4.0m"), std::string("↑16k")));

    // The memory text keeps its full stop where rates follow the number style.
    NumberStyle::setCurrent(NumberStyle(",", NumberStyle::defaultByteUnits()));
    EXPECT_EQ(MenuBarStackText::memoryText(3 * gib / 2), "1.5G");
    EXPECT_EQ(MenuBarStackText::disk(2'097'152, 0).first, "R 2,0M");
    NumberStyle::setCurrent(NumberStyle::standard());
}

TEST(MenuBarBatteryGlyph, ClampsThePercentage)
{
    const auto glyph = [](std::optional<int64_t> percent, bool charging) {
        PowerStatus p;
        p.percent = percent;
        p.isCharging = charging;
        return MenuBarBatteryGlyph(p);
    };
    EXPECT_EQ(glyph(130, false).text, "100");
    EXPECT_EQ(glyph(130, false).fill, 1);
    EXPECT_EQ(glyph(-5, false).text, "0");
    EXPECT_EQ(glyph(-5, false).fill, 0);
    EXPECT_EQ(glyph(42, true).fill, 0.42);
    EXPECT_TRUE(glyph(std::nullopt, true).isCharging);
    EXPECT_EQ(glyph(std::nullopt, true).text, "—");
    EXPECT_EQ(MenuBarBatteryGlyph(std::nullopt), MenuBarBatteryGlyph());
    EXPECT_EQ(MenuBarBatteryGlyph(std::nullopt).text, "—");
}

}  // namespace
}  // namespace zentrol

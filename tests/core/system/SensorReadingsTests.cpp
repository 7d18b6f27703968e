#include <gtest/gtest.h>

#include <limits>

#include "core/system/DisplayUnits.h"
#include "core/system/HIDSensorCatalog.h"
#include "core/system/SMCFanKeys.h"
#include "core/system/SensorFormat.h"
#include "core/system/SensorSnapshot.h"

namespace zentrol {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TemperatureReading temp(std::string id, std::string label, SensorGroup group, double c)
{
    return {std::move(id), std::move(label), group, c};
}

TEST(SensorSnapshot, SortsByGroupThenNaturalLabel)
{
    const SensorSnapshot s({temp("g", "GPU 1", SensorGroup::gpu, 50), temp("a", "Core 10", SensorGroup::cpu, 50),
                            temp("b", "core 2", SensorGroup::cpu, 50), temp("c", "Alpha", SensorGroup::cpu, 50)},
                           {FanReading{2, 1000}, FanReading{0, 900}});
    std::vector<std::string> labels;
    for (const auto& t : s.temperatures) labels.push_back(t.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Alpha", "core 2", "Core 10", "GPU 1"}));
    EXPECT_EQ(s.fans[0].index, 0);
    EXPECT_TRUE(SensorSnapshot::labelLess("SSD channel 9", "ssd CHANNEL 10"));
    EXPECT_FALSE(SensorSnapshot::labelLess("core 02", "Core 2")) << "equal labels keep their order";
    EXPECT_FALSE(SensorSnapshot::labelLess("Core 2", "core 02"));
    EXPECT_TRUE(SensorSnapshot::labelLess("Core", "Core 1"));
    EXPECT_TRUE(SensorSnapshot::labelLess("x 99999999999999999999998", "x 99999999999999999999999"));
}

TEST(SensorSnapshot, Queries)
{
    const SensorSnapshot empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.hottest(SensorGroup::cpu));
    EXPECT_FALSE(empty.fastestFanRPM());
    EXPECT_FALSE(empty.hottestCPUCelsius());

    const SensorSnapshot s({temp("first", "A", SensorGroup::cpu, 70), temp("second", "B", SensorGroup::cpu, 70),
                            temp("m", "Memory", SensorGroup::memory, 40), temp("g", "GPU", SensorGroup::gpu, 55)},
                           {FanReading{0, 1200}, FanReading{1, 2400}});
    EXPECT_EQ(s.hottest(SensorGroup::cpu)->id, "first") << "the earlier of two equal readings";
    EXPECT_EQ(s.hottestCPUCelsius(), 70);
    EXPECT_EQ(s.fastestFanRPM(), 2400);
    const auto groups = s.grouped();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].first, SensorGroup::cpu);
    EXPECT_EQ(groups[0].second.size(), 2u);
    EXPECT_EQ(groups[1].first, SensorGroup::gpu);
    EXPECT_EQ(groups[2].first, SensorGroup::memory);
}

TEST(TemperatureValidation, Range)
{
    for (double v : {4.9, 125.1, inf, nan}) EXPECT_FALSE(TemperatureValidation::validated(v)) << v;
    for (double v : {5.0, 125.0}) EXPECT_EQ(TemperatureValidation::validated(v), v);
    EXPECT_FALSE(TemperatureValidation::validated(std::nullopt));
    EXPECT_EQ(FanValidation::validated(12000.0), 12000.0);
    EXPECT_FALSE(FanValidation::validated(12000.5));
    EXPECT_FALSE(FanValidation::validated(-1.0));
}

TEST(HIDSensorCatalog, Classifies)
{
    using G = SensorGroup;
    using C = HIDSensorCatalog::Classification;
    const std::pair<const char*, std::optional<C>> cases[] = {
        {"pmu2 tdie4", C{G::cpu, "CPU die 4 (2)"}},
        {"PACC 3", C{G::cpu, "Performance core 3"}},
        {"eACC MTR Temp Sensor2", C{G::cpu, "Efficiency core 2"}},
        {"a tcal 1", std::nullopt},
        {"nand 0", C{G::storage, "SSD channel 0"}},
        {"ssd", C{G::storage, "SSD"}},
        {"Gas Gauge 2", C{G::battery, "Battery"}},
        {"ANE", C{G::system, "Neural Engine"}},
        {"Mystery sensor", C{G::system, "Mystery sensor"}},
        {"  Mystery\t", C{G::system, "Mystery"}},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {"gpu 1", C{G::gpu, "GPU 1"}},
        {"pmu gpu 1", C{G::system, "pmu gpu 1"}},
        {"DRAM 007", C{G::memory, "Memory 7"}},
        {"mem x", C{G::memory, "Memory"}},
        {"inlet 2", C{G::airflow, "Airflow 2"}},
        {"ISP", C{G::system, "Image processor"}},
        {"pmu2 tdev1", C{G::system, "Power manager 1 (2)"}},
        {"PMGR SOC Die Temp Sensor0", C{G::system, "SoC 0"}},
        {"soc 99999999999999999999", C{G::system, "SoC"}},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(HIDSensorCatalog::classify(name), expected) << name;
}

TEST(HIDSensorCatalog, LastNumber)
{
    EXPECT_EQ(HIDSensorCatalog::lastNumber("ab12cd345"), 345);
    EXPECT_EQ(HIDSensorCatalog::lastNumber("x2 y1z"), 1);
    EXPECT_EQ(HIDSensorCatalog::lastNumber("abc"), std::nullopt);
    EXPECT_EQ(HIDSensorCatalog::lastNumber("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(HIDSensorCatalog::lastNumber("9223372036854775808"), std::nullopt);
    EXPECT_EQ(HIDSensorCatalog::lastNumber("a\xD9\xA3"), std::nullopt) << "only ASCII digits count";
}

TEST(HIDSensorCatalog, ReadingsNumberRepeatedLabels)
{
    const auto readings = HIDSensorCatalog::readings({
        {" x tdie1 ", 50},
        {"x tdie1", 51},
        {"x tdie1", 52},       // same raw name: dropped
        {"PACC 1", 200},       // implausible
        {"PACC 1", 60},        // the same name still counts once it is plausible
        {"a tcal 3", 40},      // never shown
        {"y tdie1", 53},
    });
    const std::vector<TemperatureReading> expected = {
        {" x tdie1 ", "CPU die 1", SensorGroup::cpu, 50},
        {"x tdie1", "CPU die 1 (2)", SensorGroup::cpu, 51},
        {"PACC 1", "Performance core 1", SensorGroup::cpu, 60},
        {"y tdie1", "CPU die 1 (3)", SensorGroup::cpu, 53},
    };
    EXPECT_EQ(readings, expected);
}

TEST(SMCFanKeys, Readings)
{
    const SMCKeyValues values = {
        {"F0Ac", 1200}, {"F0Mn", 1000}, {"F0Mx", 0},     // no maximum
        {"F1Mn", 1000},                                  // no current speed: skipped
        {"F2Ac", 2500}, {"F2Mn", -5}, {"F2Mx", 6000},
        {"F3Ac", 13000},                                 // implausible
        {"F4Ac", 1000},                                  // beyond four fans
    };
    const auto fans = SMCFanKeys::readings(6.0, values);
    const std::vector<FanReading> expected = {{0, 1200, 1000, std::nullopt}, {2, 2500, std::nullopt, 6000}};
    EXPECT_EQ(fans, expected);
    for (std::optional<double> count : {std::optional<double>(0.5), std::optional<double>(nan), std::optional<double>()})
        EXPECT_TRUE(SMCFanKeys::readings(count, values).empty());
    EXPECT_EQ(SMCFanKeys::readings(1.9, values).size(), 1u);
    EXPECT_EQ(SMCFanKeys::readings(inf, values).size(), 0u);
}

TEST(FanReading, Computed)
{
    EXPECT_EQ((FanReading{2, 0}).name(), "Fan 3");
    EXPECT_TRUE((FanReading{0, 0.9}).isStopped());
    EXPECT_FALSE((FanReading{0, 1}).isStopped());
    EXPECT_EQ((FanReading{0, 1500, std::nullopt, 1000.0}).speedFraction(), 1.0);
    EXPECT_EQ((FanReading{0, 500, std::nullopt, 1000.0}).speedFraction(), 0.5);
    EXPECT_FALSE((FanReading{0, 500, std::nullopt, 0.0}).speedFraction());
    EXPECT_FALSE((FanReading{0, 500}).speedFraction());
}

TEST(SensorFormat, Texts)
{
    EXPECT_EQ(SensorFormat::rpmText(0.4), "Off");
    EXPECT_EQ(SensorFormat::rpmText(-3.0), "Off");
    EXPECT_EQ(SensorFormat::rpmText(1199.5), "1200 rpm");
    EXPECT_EQ(SensorFormat::rpmText(std::nullopt), "—");
    EXPECT_EQ(SensorFormat::rpmText(nan), "—");

    EXPECT_EQ(SensorFormat::temperatureText(44.5), "45 °C");
    EXPECT_EQ(SensorFormat::compactTemperatureText(-0.5), "-1°");
    EXPECT_EQ(SensorFormat::temperatureText(std::nullopt), "—");
    DisplayUnits::setCurrent({CPUScale::perCore, NetworkUnit::bytes, TemperatureUnit::fahrenheit, 1});
    EXPECT_EQ(SensorFormat::temperatureText(100.0), "212 °F");
    EXPECT_EQ(SensorFormat::compactTemperatureText(45.0), "113°");
    DisplayUnits::setCurrent(DisplayUnits::defaultUnits());
}

}  // namespace
}  // namespace zentrol

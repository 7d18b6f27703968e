#include <gtest/gtest.h>

#include <limits>

#include "core/system/GPUStatistics.h"
#include "platform/linux/LinuxPowerSupply.h"
#include "core/system/PowerStatus.h"
#include "core/system/SensorValue.h"
#include "platform/linux/ThermalZone.h"

namespace zentrol {
namespace {

using Dict = PlistValue::Dictionary;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

PlistValue i(int64_t v) { return PlistValue::integer(v); }
PlistValue r(double v) { return PlistValue::real(v); }
PlistValue b(bool v) { return PlistValue::boolean(v); }
PlistValue s(const char* v) { return PlistValue::string(v); }

TEST(SensorValue, Conversions)
{
    const PlistValue values[] = {i(-7), r(3.9), r(-3.9), r(1e19), r(nan), b(true), s("12")};
    EXPECT_EQ(SensorValue::integer(&values[0]), -7);
    EXPECT_EQ(SensorValue::integer(&values[1]), 3);
    EXPECT_EQ(SensorValue::integer(&values[2]), -3);
    EXPECT_FALSE(SensorValue::integer(&values[3])) << "too large for an integer";
    EXPECT_FALSE(SensorValue::integer(&values[4]));
    EXPECT_FALSE(SensorValue::integer(&values[6])) << "text is not a number";
    EXPECT_FALSE(SensorValue::integer(nullptr));
    EXPECT_EQ(SensorValue::real(&values[0]), -7.0);
    EXPECT_FALSE(SensorValue::real(&values[5]));
    EXPECT_EQ(SensorValue::boolean(&values[5]), true);
    EXPECT_EQ(SensorValue::boolean(&values[0]), true);
    EXPECT_EQ(SensorValue::boolean(&values[6]), std::nullopt);
}

TEST(GPUStatistics, Utilization)
{
    EXPECT_EQ(GPUStatistics::utilization(Dict{{"Device Utilization %", i(37)}, {"Renderer Utilization %", i(90)}}), 0.37);
    EXPECT_EQ(GPUStatistics::utilization(Dict{{"GPU Activity(%)", i(250)}}), 1.0);
    EXPECT_EQ(GPUStatistics::utilization(Dict{{"Device Utilization %", r(nan)}, {"Renderer Utilization %", i(12)}}), 0.12);
    EXPECT_EQ(GPUStatistics::utilization(Dict{{"Device Utilization %", i(-4)}}), 0.0);
    EXPECT_FALSE(GPUStatistics::utilization(Dict{}));
    // Linux's busy percent takes the same road.
    EXPECT_EQ(GPUStatistics::utilization(GPUStatistics::statisticsFromBusyPercent(42)), 0.42);
    EXPECT_FALSE(GPUStatistics::utilization(GPUStatistics::statisticsFromBusyPercent(std::nullopt)));
}

Dict internalBattery(Dict extra = {})
{
    Dict d{{"Type", s("InternalBattery")}};
    d.merge(extra);
    return d;
}

TEST(PowerStatus, FromPowerSource)
{
    const Dict source = internalBattery({{"Current Capacity", i(4321)}, {"Max Capacity", i(5000)},
                                         {"Is Charging", b(false)}, {"Power Source State", s("Battery Power")}});
    const auto status = PowerStatus::from(&source, nullptr);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, (PowerStatus{86, false, false, std::nullopt}));

    const Dict absent = internalBattery({{"Is Present", b(false)}, {"Current Capacity", i(50)}, {"Max Capacity", i(100)}});
    EXPECT_FALSE(PowerStatus::from(&absent, nullptr)) << "a battery that is not present is ignored";
    const Dict ups{{"Type", s("UPS")}, {"Current Capacity", i(50)}, {"Max Capacity", i(100)}};
    EXPECT_FALSE(PowerStatus::from(&ups, nullptr));
    const Dict present = internalBattery({{"Current Capacity", i(50)}, {"Max Capacity", i(100)}});
    EXPECT_EQ(PowerStatus::from(&present, nullptr)->percent, 50) << "Is Present missing counts as present";
}

TEST(PowerStatus, CapacityNeedsAPositiveMax)
{
    // A zero, negative or NaN max never reaches the integer conversion.
    for (const PlistValue& max : {i(0), i(-5), r(nan)}) {
        const Dict source = internalBattery({{"Current Capacity", i(4321)}, {"Max Capacity", max}});
        const Dict battery{{"CurrentCapacity", i(30)}, {"MaxCapacity", i(60)}};
        EXPECT_EQ(PowerStatus::from(&source, &battery)->percent, 50) << "falls back to the registry's capacities";
        const Dict badBattery{{"CurrentCapacity", i(30)}, {"MaxCapacity", max}};
        EXPECT_FALSE(PowerStatus::from(&source, &badBattery)) << "with a battery dictionary, nothing known is no status";
        EXPECT_EQ(*PowerStatus::from(&source, nullptr), PowerStatus{}) << "without one, the usable source still counts";
    }
    const Dict huge = internalBattery({{"Current Capacity", r(1e300)}, {"Max Capacity", r(1e-300)}});
    EXPECT_EQ(PowerStatus::from(&huge, nullptr)->percent, std::nullopt) << "an infinite ratio is no percentage";
    const Dict over = internalBattery({{"Current Capacity", i(120)}, {"Max Capacity", i(100)}});
    EXPECT_EQ(PowerStatus::from(&over, nullptr)->percent, 100);
}

TEST(PowerStatus, WattsFromTheRegistry)
{
    const Dict battery{{"InstantAmperage", i(-1500)}, {"Amperage", i(-9000)}, {"Voltage", i(12000)}};
    EXPECT_EQ(PowerStatus::from(nullptr, &battery)->watts, 18.0);
    const Dict onlyAmperage{{"Amperage", i(-1000)}, {"Voltage", i(12000)}};
    EXPECT_EQ(PowerStatus::from(nullptr, &onlyAmperage)->watts, 12.0);
    const Dict tiny{{"InstantAmperage", i(30)}, {"Voltage", i(1000)}};
    EXPECT_FALSE(PowerStatus::from(nullptr, &tiny)) << "0.03 W is no reading, and nothing else is known";
    const Dict absurd{{"InstantAmperage", i(1'000'000)}, {"Voltage", i(1'000'000)}, {"IsCharging", b(true)}};
    EXPECT_FALSE(PowerStatus::from(nullptr, &absurd)->watts);
}

TEST(PowerStatus, WhatEachDictionaryContributes)
{
    EXPECT_FALSE(PowerStatus::from(nullptr, nullptr));
    const Dict external{{"ExternalConnected", b(true)}};
    EXPECT_EQ(*PowerStatus::from(nullptr, &external), (PowerStatus{std::nullopt, false, true, std::nullopt}));
    const Dict charging{{"IsCharging", b(true)}};
    EXPECT_TRUE(PowerStatus::from(nullptr, &charging)->isOnACPower) << "charging implies the adapter";
    // The power source wins; the registry fills only what is still unknown.
    const Dict source = internalBattery({{"Power Source State", s("Battery Power")}});
    const Dict battery{{"ExternalConnected", b(true)}, {"IsCharging", b(true)}, {"CurrentCapacity", i(1)}, {"MaxCapacity", i(2)}};
    EXPECT_EQ(*PowerStatus::from(&source, &battery), (PowerStatus{50, true, true, std::nullopt}));
    const Dict bare = internalBattery();
    EXPECT_EQ(*PowerStatus::from(&bare, nullptr), PowerStatus{}) << "a usable source alone always gives a status";
}

TEST(PowerStatus, SummaryAndSymbol)
{
    EXPECT_EQ((PowerStatus{80, true, true, 12.34}).summary(), "Charging 80% · 12.3 W");
    EXPECT_EQ((PowerStatus{std::nullopt, true, true, std::nullopt}).summary(), "Charging ");
    EXPECT_EQ((PowerStatus{100, false, true, 5.0}).summary(), "Power adapter · 100%");
    EXPECT_EQ((PowerStatus{std::nullopt, false, true, std::nullopt}).summary(), "Power adapter");
    EXPECT_EQ((PowerStatus{64, false, false, 7.9}).summary(), "Battery 64% · 7.9 W");

    EXPECT_EQ((PowerStatus{50, true, true, {}}).symbolName(), "battery.100.bolt");
    EXPECT_EQ((PowerStatus{50, false, true, {}}).symbolName(), "powerplug");
    const std::pair<std::optional<int64_t>, const char*> symbols[] = {
        {12, "battery.0"}, {13, "battery.25"}, {37, "battery.25"}, {38, "battery.50"}, {62, "battery.50"},
        {63, "battery.75"}, {87, "battery.75"}, {88, "battery.100"}, {std::nullopt, "battery.100"},
    };
    for (const auto& [percent, symbol] : symbols) EXPECT_EQ((PowerStatus{percent, false, false, {}}).symbolName(), symbol);
}

TEST(ThermalLevel, TitlesAndRawValues)
{
    EXPECT_EQ(title(ThermalLevel::serious), "Serious");
    EXPECT_TRUE(reducesPerformance(ThermalLevel::critical));
    EXPECT_FALSE(reducesPerformance(ThermalLevel::fair));
    EXPECT_FALSE(thermalLevelFromRaw(4));
    EXPECT_LT(ThermalLevel::fair, ThermalLevel::serious);
}

TEST(ThermalZone, LevelsAgainstTripPoints)
{
    const std::vector<ThermalZone::TripPoint> trips{{"active", 50}, {"passive", 90}, {"hot", 100}, {"critical", 105}};
    const std::pair<double, ThermalLevel> cases[] = {
        {55, ThermalLevel::nominal}, {79.9, ThermalLevel::nominal}, {80, ThermalLevel::fair},
        {90, ThermalLevel::serious}, {100, ThermalLevel::critical}, {nan, ThermalLevel::nominal},
    };
    for (const auto& [celsius, level] : cases) EXPECT_EQ((ThermalZone{celsius, trips}).level(), level) << celsius;
    EXPECT_EQ((ThermalZone{110, {{"critical", 105}}}).level(), ThermalLevel::critical);
    EXPECT_EQ(ThermalZone::level({}), ThermalLevel::nominal);
    EXPECT_EQ(ThermalZone::level({{40, trips}, {85, trips}}), ThermalLevel::fair) << "the hottest zone counts";
}

TEST(LinuxPowerSupply, LaptopDischarging)
{
    const std::vector<LinuxPowerSupply::Supply> supplies{
        {"AC", {{"type", "Mains\n"}, {"online", "0\n"}}},
        {"hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "5"}}},
        {"BAT0",
         {{"type", "Battery\n"}, {"status", "Discharging\n"}, {"present", "1"}, {"capacity", "64\n"},
          {"energy_now", "36000000"}, {"energy_full", "54000000"}, {"energy_full_design", "57000000"},
          {"voltage_min_design", "12000000"}, {"voltage_now", "12000000"}, {"power_now", "7900000"},
          {"cycle_count", "312"}}},
    };
    const auto d = LinuxPowerSupply::dictionaries(supplies);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->battery.at("CurrentCapacity"), PlistValue::integer(3000));
    EXPECT_EQ(d->battery.at("MaxCapacity"), PlistValue::integer(4500));
    EXPECT_EQ(d->battery.at("DesignCapacity"), PlistValue::integer(4750));
    EXPECT_EQ(d->battery.at("CycleCount"), PlistValue::integer(312));
    EXPECT_EQ(d->battery.at("InstantAmperage"), PlistValue::integer(-658));
    const auto status = PowerStatus::from(&d->powerSource, &d->battery);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->percent, 64);
    EXPECT_FALSE(status->isCharging);
    EXPECT_FALSE(status->isOnACPower);
    EXPECT_EQ(status->summary(), "Battery 64% · 7.9 W");
}

TEST(LinuxPowerSupply, ChargingOnMains)
{
    const std::vector<LinuxPowerSupply::Supply> supplies{
        {"ADP1", {{"type", "Mains"}, {"online", "1"}}},
        {"BAT1",
         {{"type", "Battery"}, {"status", "Charging"}, {"capacity", "80"}, {"charge_now", "4000000"},
          {"charge_full", "5000000"}, {"voltage_now", "12300000"}, {"current_now", "1000000"}, {"temp", "312"}}},
    };
    const auto d = LinuxPowerSupply::dictionaries(supplies);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->battery.at("Temperature"), PlistValue::integer(3120));
    EXPECT_EQ(PowerStatus::from(&d->powerSource, &d->battery)->summary(), "Charging 80% · 12.3 W");

    EXPECT_FALSE(LinuxPowerSupply::dictionaries({{"AC", {{"type", "Mains"}, {"online", "1"}}}})) << "a desktop has no battery";
    EXPECT_FALSE(LinuxPowerSupply::dictionaries({{"BAT0", {{"type", "Battery"}, {"present", "0"}}}}));
    const auto full = LinuxPowerSupply::dictionaries({{"BAT0", {{"type", "Battery"}, {"status", "Full"}, {"capacity", "100"}}}});
    EXPECT_EQ(PowerStatus::from(&full->powerSource, &full->battery)->summary(), "Power adapter · 100%");
}

}  // namespace
}  // namespace zentrol

// Temperatures and fans from the hwmon tree, and the rules that stop asking
// a source that keeps giving nothing.
#include <gtest/gtest.h>

#include "core/common/Clock.h"
#include "core/system/SensorFormat.h"
#include "core/system/ZentrolFormat.h"
#include "platform/sim/SimulatedSMC.h"
#include "services/SensorReader.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

TEST(SensorReader, HwmonFixtureGivesTheCPUTemperatureAndTheFanShare)
{
    auto reader = SensorReader::forLinux(test::fixturePath("hwmon/coretemp-fan"));
    const SensorSnapshot snapshot = reader->read();

    const auto cpu = snapshot.hottest(SensorGroup::cpu);
    ASSERT_TRUE(cpu);
    EXPECT_EQ(displayName(cpu->group), "CPU");
    EXPECT_EQ(SensorFormat::temperatureText(cpu->celsius), "45 °C");

    ASSERT_EQ(snapshot.fans.size(), 1u);
    const FanReading& fan = snapshot.fans.front();
    EXPECT_EQ(fan.name(), "Fan 1");
    EXPECT_EQ(SensorFormat::rpmText(fan.rpm), "1500 rpm");
    ASSERT_TRUE(fan.speedFraction());
    EXPECT_EQ(ZentrolFormat::percent(*fan.speedFraction()), "25%");
}

TEST(SensorReader, AMachineWithoutHwmonReadsEmptyAndNeverFails)
{
    test::TempDir empty;
    auto reader = SensorReader::forLinux(empty.path());
    EXPECT_TRUE(reader->read().isEmpty());
    EXPECT_TRUE(reader->read().isEmpty());
}

TEST(SensorReader, AFailedSetupIsNotRetried)
{
    int setups = 0, opens = 0;
    SensorReader reader(SensorBackendPolicy(true, true, true),
                        [&]() -> std::optional<SensorReader::HIDSource> {
                            ++setups;
                            return std::nullopt;
                        },
                        [&]() -> std::unique_ptr<SMCDriver> {
                            ++opens;
                            return nullptr;
                        });
    for (int pass = 0; pass < 4; ++pass) EXPECT_TRUE(reader.read().isEmpty());
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(opens, 1) << "one SMC slot serves temperatures and fans";
}

TEST(SensorReader, ASourceThatGivesNothingThreeTimesIsNoLongerAsked)
{
    struct Case {
        const char* name;
        std::vector<bool> usable;  // per pass, what the source would give
        int expectedAsks;
    };
    const std::vector<Case> cases = {
        {"three empty passes stop it", {false, false, false, true, true}, 3},
        {"a usable pass resets the count", {false, false, true, false, false, false, true}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int asks = 0;
        size_t pass = 0;
        SensorReader reader(
            SensorBackendPolicy(true, false, false),
            [&]() -> std::optional<SensorReader::HIDSource> {
                return SensorReader::HIDSource([&] {
                    ++asks;
                    SensorReader::RawTemperatures raw;
                    // An implausible value counts as nothing.
                    raw.emplace_back("PACC 1", c.usable[pass] ? 50.0 : 500.0);
                    return raw;
                });
            },
            {});
        for (pass = 0; pass < c.usable.size(); ++pass) reader.read();
        EXPECT_EQ(asks, c.expectedAsks);
    }
}

TEST(SensorReader, FansComeFromTheSMCAtMostFour)
{
    ManualClock clock(Date::fromTimeIntervalSince1970(1'700'000'000));
    int opens = 0;
    SensorReader reader(SensorBackendPolicy(false, false, true), {}, [&]() -> std::unique_ptr<SMCDriver> {
        ++opens;
        return std::make_unique<SimulatedSMC>(SimulatedSMC::intelMac(6), clock);
    });
    const auto first = reader.read();
    EXPECT_EQ(first.fans.size(), 4u);
    EXPECT_EQ(reader.read().fans.size(), 4u);
    EXPECT_EQ(opens, 1);
}

}  // namespace
}  // namespace zentrol

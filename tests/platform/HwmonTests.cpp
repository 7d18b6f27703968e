#include <gtest/gtest.h>

#include <filesystem>

#include "core/system/FanPlanner.h"
#include "core/system/FourCC.h"
#include "core/system/HIDSensorCatalog.h"
#include "core/system/SMCFanKeys.h"
#include "tests/support/TestSupport.h"
#include "platform/linux/HwmonSMCDriver.h"
#include "platform/linux/HwmonTemperatures.h"
#include "services/SMCClient.h"
#include "services/SMCWriteExecutor.h"

namespace zentrol {
namespace {

using Names = std::vector<std::pair<std::string, double>>;

const std::string desktop = test::fixturePath("hwmon/desktop");
const std::string amdLaptop = test::fixturePath("hwmon/amd-laptop");

// A writable copy of a fixture tree.
struct TreeCopy {
    test::TempDir dir;
    std::string root = dir.path() + "/sys";
    explicit TreeCopy(const std::string& fixture)
    {
        std::filesystem::copy(fixture, root, std::filesystem::copy_options::recursive);
    }
    std::string attribute(const std::string& relative) const
    {
        const std::string text = test::readFile(root + "/class/hwmon/" + relative);
        return text.substr(0, text.find('\n'));
    }
};

SMCKeyValues fanValues(SMCClient& client, int64_t fans)
{
    SMCKeyValues values;
    for (int64_t i = 0; i < fans; ++i)
        for (const std::string& key : {SMCFanKeys::actualKey(i), SMCFanKeys::minimumKey(i), SMCFanKeys::maximumKey(i)})
            if (const auto v = client.read(key)) values[key] = *v;
    return values;
}

TEST(HwmonTemperatures, LabelsBecomeClassifierNames)
{
    const Names expected = {
        {"Ambient", 27.8},                                   // acpitz
        {"NAND", 38.85}, {"NAND 1", 38.85}, {"NAND 2", 45.85},  // nvme
        {"Tdie", 52}, {"PACC 0", 50}, {"PACC 8", 49},           // coretemp, temp10 after temp2
        {"GPU", 48}, {"GPU ", 55}, {"DRAM", 60},                // amdgpu: a repeated name gets a blank
        {"SYSTIN", 31}, {"AUXTIN0", -128},                      // other chips pass through
        {"NAND ", 41},                                          // hwmon10 after hwmon4
    };
    EXPECT_EQ(HwmonTemperatures::read(desktop), expected);
}

TEST(HwmonTemperatures, ReadingsFileUnderTheSensorVocabulary)
{
    const auto readings = HIDSensorCatalog::readings(HwmonTemperatures::read(desktop));
    std::vector<std::tuple<std::string, SensorGroup, double>> shown;
    for (const auto& r : readings) shown.emplace_back(r.label, r.group, r.celsius);
    using G = SensorGroup;
    const std::vector<std::tuple<std::string, SensorGroup, double>> expected = {
        {"Airflow", G::airflow, 27.8},
        {"SSD", G::storage, 38.85},
        {"SSD channel 1", G::storage, 38.85},
        {"SSD channel 2", G::storage, 45.85},
        {"CPU die", G::cpu, 52},
        {"Performance core 0", G::cpu, 50},
        {"Performance core 8", G::cpu, 49},
        {"GPU", G::gpu, 48},
        {"GPU (2)", G::gpu, 55},
        {"Memory", G::memory, 60},
        {"SYSTIN", G::system, 31},
        {"SSD (2)", G::storage, 41},
    };
    EXPECT_EQ(shown, expected) << "AUXTIN0's -128 °C is implausible and dropped";
    EXPECT_EQ(FanPlanner::controlCelsius(SensorSnapshot(readings, {})), 55);
}

TEST(HwmonTemperatures, AMDControlTemperatureOnlyWithoutTdie)
{
    EXPECT_EQ(HwmonTemperatures::read(amdLaptop), (Names{{"Tdie", 61.75}, {"Tdie 1", 58}}));
    EXPECT_EQ(HwmonTemperatures::translate("k10temp", {{"Tctl", 70}, {"Tdie", 60}, {"Tccd2", 55}}),
              (Names{{"Tdie", 60}, {"Tdie 2", 55}}));
    EXPECT_EQ(HwmonTemperatures::translate("mystery", {{std::nullopt, 40}, {"Board", 41}}),
              (Names{{"mystery", 40}, {"Board", 41}}));
    EXPECT_TRUE(HwmonTemperatures::read("/nonexistent").empty());
}

TEST(HwmonSMCDriver, FansReadAsSMCKeys)
{
    HwmonSMCDriver driver(desktop);
    SMCClient client(driver);
    ASSERT_EQ(driver.fanCount(), 3u);
    EXPECT_EQ(client.read("FNum"), 3);
    const auto fans = SMCFanKeys::readings(client.read("FNum"), fanValues(client, 3));
    const std::vector<FanReading> expected = {
        {0, 1100, 0.0, 3300.0},           // amdgpu
        {1, 850, 300.0, std::nullopt},    // no maximum: cannot be planned for
        {2, 1500, 400.0, 2000.0},
    };
    EXPECT_EQ(fans, expected);
    EXPECT_EQ(client.read("F0Tg"), 1100) << "fan1_target";
    EXPECT_EQ(client.read("F2Tg"), 1004) << "pwm2 128 of 255 of 2000 rpm, in quarter rpm";
    EXPECT_FALSE(client.read("F1Tg")) << "neither a target file nor a maximum to scale by";
    EXPECT_EQ(client.read("F0Md"), 0);
    EXPECT_FALSE(client.read("Ftst"));
    EXPECT_FALSE(client.read("FS! "));

    SMCWriteExecutor executor(client, {});
    EXPECT_EQ(executor.availability(0), (FanKeyAvailability{"F0Md", false, false, true}));
    EXPECT_EQ(executor.availability(1), (FanKeyAvailability{"F1Md", false, false, false}));
}

TEST(HwmonSMCDriver, IsReadOnlyUnlessEnabled)
{
    TreeCopy tree(desktop);
    HwmonSMCDriver driver(tree.root);
    SMCClient client(driver);
    EXPECT_FALSE(client.write("F0Md", 1));
    EXPECT_FALSE(client.write("F0Tg", 2000));
    SMCParamBlock out;
    const uint8_t one = 1;
    driver.call(SMCParamBlock::writeRequest(*FourCC::code("F0Md"), std::span(&one, 1)), out);
    EXPECT_EQ(out.smcResult(), SMCResult::notWritable);
    EXPECT_EQ(tree.attribute("hwmon3/pwm1_enable"), "2");
    EXPECT_EQ(tree.attribute("hwmon3/fan1_target"), "1100");
}

TEST(HwmonSMCDriver, ForcesAndReleasesThroughTheAttributeFiles)
{
    TreeCopy tree(desktop);
    HwmonSMCDriver driver(tree.root, true);
    SMCClient client(driver);
    SMCWriteExecutor executor(client, {});
    const auto force = [&](int64_t fan, double rpm) {
        const auto fans = SMCFanKeys::readings(client.read("FNum"), fanValues(client, 3));
        const auto limits = FanLimits::from(fans.at(static_cast<size_t>(fan)));
        const auto steps = FanWritePlan::forceSteps(fan, executor.availability(fan), false, rpm, *limits);
        return steps && executor.execute(*steps);
    };

    ASSERT_TRUE(force(0, 9000));
    EXPECT_EQ(tree.attribute("hwmon3/pwm1_enable"), "1");
    EXPECT_EQ(tree.attribute("hwmon3/fan1_target"), "3300") << "clamped to fan1_max";
    EXPECT_EQ(client.read("F0Md"), 1);

    ASSERT_TRUE(force(2, 1000));
    EXPECT_EQ(tree.attribute("hwmon4/pwm2_enable"), "1");
    EXPECT_EQ(tree.attribute("hwmon4/pwm2"), "128") << "1000 of 2000 rpm as a duty cycle";

    const auto release = FanWritePlan::restoreSteps({2, 0, 1}, [&](int64_t f) { return executor.availability(f); },
                                                    executor.unlockSet(), {});
    EXPECT_EQ(release, (std::vector{SMCWrite::value("F0Md", 0), SMCWrite::value("F1Md", 0), SMCWrite::value("F2Md", 0)}));
    ASSERT_TRUE(executor.execute(release));
    EXPECT_EQ(tree.attribute("hwmon3/pwm1_enable"), "2");
    EXPECT_EQ(tree.attribute("hwmon4/pwm1_enable"), "5") << "each fan gets back its own automatic mode";
    EXPECT_EQ(tree.attribute("hwmon4/pwm2_enable"), "2");
}

TEST(HwmonSMCDriver, AFanWithoutLimitsIsNeverForced)
{
    HwmonSMCDriver driver(amdLaptop);
    SMCClient client(driver);
    const auto fans = SMCFanKeys::readings(client.read("FNum"), fanValues(client, 1));
    ASSERT_EQ(fans.size(), 1u);
    EXPECT_EQ(fans[0].rpm, 2900);
    const Date now = Date::fromTimeIntervalSince1970(100);
    EXPECT_EQ(FanPlanner::plan(FanMode::max(now + 60), fans, 70, now, now),
              FanPlan::automatic(FanReleaseReason::noLimits));
    EXPECT_EQ(HwmonSMCDriver("/nonexistent").fanCount(), 0u);
}

}  // namespace
}  // namespace zentrol

#include <gtest/gtest.h>

#include <bit>

#include "core/system/FanPlanner.h"
#include "core/system/FourCC.h"
#include "core/system/SMCFanKeys.h"
#include "core/system/SMCSensorCatalog.h"
#include "services/SMCClient.h"
#include "services/SMCWriteExecutor.h"
#include "platform/sim/SimulatedSMC.h"

namespace zentrol {
namespace {

uint32_t code(std::string_view key) { return *FourCC::code(key); }

using TypeAndSize = std::pair<std::string, uint32_t>;

// A simulated Mac with a client and an executor whose pauses move the clock.
struct Rig {
    ManualClock clock;
    SimulatedSMC smc;
    SMCClient client{smc};
    int pauses = 0;
    SMCWriteExecutor executor{client, [this](double s) {
                                  ++pauses;
                                  clock.advance(s);
                              }};

    explicit Rig(SimulatedSMC::Config config) : smc(std::move(config), clock) {}

    SMCParamBlock call(const SMCParamBlock& in)
    {
        SMCParamBlock out;
        EXPECT_EQ(smc.call(in, out), SMCDriver::kernelSuccess);
        return out;
    }
    std::vector<SMCWrite> force(int64_t fan, double rpm)
    {
        const auto limits = FanLimits::validated(client.read(SMCFanKeys::minimumKey(fan)),
                                                 client.read(SMCFanKeys::maximumKey(fan)));
        EXPECT_TRUE(limits);
        const auto steps = FanWritePlan::forceSteps(fan, executor.availability(fan), executor.unlockSet(), rpm, *limits);
        EXPECT_TRUE(steps);
        return steps.value_or(std::vector<SMCWrite>{});
    }
    std::vector<SMCWrite> restore(std::vector<int64_t> fans, std::set<int64_t> stillForced)
    {
        return FanWritePlan::restoreSteps(std::move(fans), [this](int64_t f) { return executor.availability(f); },
                                          executor.unlockSet(), stillForced);
    }
};

TEST(SimulatedSMC, AnswersTheParameterBlockCommands)
{
    Rig rig(SimulatedSMC::intelMac(2));
    const SMCParamBlock count = rig.call(SMCParamBlock::readRequest(code("#KEY"), 4));
    ASSERT_EQ(count.smcResult(), SMCResult::success);
    const uint32_t n = count.bytes[0] << 24 | count.bytes[1] << 16 | count.bytes[2] << 8 | count.bytes[3];
    EXPECT_EQ(n, rig.smc.keyCount());

    // Every key by index, with its type, size and attributes.
    std::map<std::string, TypeAndSize> listed;
    for (uint32_t i = 0; i < n; ++i) {
        const SMCParamBlock key = rig.call(SMCParamBlock::indexRequest(i));
        ASSERT_EQ(key.smcResult(), SMCResult::success);
        const SMCParamBlock info = rig.call(SMCParamBlock::keyInfoRequest(key.key));
        ASSERT_EQ(info.smcResult(), SMCResult::success);
        listed[FourCC::string(key.key)] = {FourCC::string(info.keyInfo.dataType), info.keyInfo.dataSize};
    }
    EXPECT_EQ(listed["#KEY"], TypeAndSize("ui32", 4));
    EXPECT_EQ(listed["FNum"], TypeAndSize("ui8 ", 1));
    EXPECT_EQ(listed["FS! "], TypeAndSize("ui16", 2));
    EXPECT_EQ(listed["F1Tg"], TypeAndSize("fpe2", 2));
    EXPECT_EQ(listed["TC0P"], TypeAndSize("sp78", 2));
    EXPECT_FALSE(listed.contains("F0Md")) << "an Intel Mac forces through the mask";
    EXPECT_EQ(rig.call(SMCParamBlock::indexRequest(n)).smcResult(), SMCResult::keyIndexRange);

    const SMCParamBlock info = rig.call(SMCParamBlock::keyInfoRequest(code("F0Tg")));
    EXPECT_EQ(info.keyInfo.dataAttributes, SMCKeyAttributes::readable | SMCKeyAttributes::writable);
    EXPECT_EQ(rig.call(SMCParamBlock::keyInfoRequest(code("F0Mx"))).keyInfo.dataAttributes, SMCKeyAttributes::readable);
}

TEST(SimulatedSMC, ReportsTheDriverStatusCodes)
{
    Rig rig(SimulatedSMC::intelMac(1));
    const uint8_t rpm[2] = {0x1F, 0x40};
    EXPECT_EQ(rig.call(SMCParamBlock::keyInfoRequest(code("F9Ac"))).smcResult(), SMCResult::keyNotFound);
    EXPECT_EQ(rig.call(SMCParamBlock::readRequest(code("F0Ac"), 4)).smcResult(), SMCResult::keySizeMismatch);
    EXPECT_EQ(rig.call(SMCParamBlock::writeRequest(code("F0Mx"), rpm)).smcResult(), SMCResult::notWritable);
    SMCParamBlock bad;
    bad.command = 42;
    EXPECT_EQ(rig.call(bad).smcResult(), SMCResult::badCommand);

    rig.smc.failNext("F0Ac", SMCCommand::readBytes, 1, SMCResult::notReadable);
    EXPECT_EQ(rig.call(SMCParamBlock::readRequest(code("F0Ac"), 2)).smcResult(), SMCResult::notReadable);
    EXPECT_EQ(rig.call(SMCParamBlock::readRequest(code("F0Ac"), 2)).smcResult(), SMCResult::success) << "once only";

    EXPECT_TRUE(rig.client.read("F0Ac"));
    rig.smc.failKernelCalls(2);
    SMCParamBlock out;
    EXPECT_EQ(rig.smc.call(SMCParamBlock::readRequest(code("F0Ac"), 2), out), SMCDriver::kernelError);
    EXPECT_FALSE(rig.client.read("F0Ac"));
    EXPECT_TRUE(rig.client.read("F0Ac")) << "a failed byte read does not mark the key missing";
}

TEST(SimulatedSMC, ValuesUseTheRealEncodings)
{
    Rig intel(SimulatedSMC::intelMac(1));
    const SMCParamBlock temp = intel.call(SMCParamBlock::readRequest(code("TC0P"), 2));
    EXPECT_EQ(temp.bytes[0], 0x30);
    EXPECT_EQ(temp.bytes[1], 0x80) << "48.5 °C as sp78";
    const SMCParamBlock speed = intel.call(SMCParamBlock::readRequest(code("F0Ac"), 2));
    EXPECT_EQ(speed.bytes[0], 0x12);
    EXPECT_EQ(speed.bytes[1], 0xC0) << "1200 rpm as fpe2";

    Rig apple(SimulatedSMC::appleSiliconMac(1));
    const SMCParamBlock flt = apple.call(SMCParamBlock::readRequest(code("F0Mx"), 4));
    const uint32_t bits = flt.bytes[0] | flt.bytes[1] << 8 | flt.bytes[2] << 16 | static_cast<uint32_t>(flt.bytes[3]) << 24;
    EXPECT_EQ(std::bit_cast<float>(bits), 4900.0f) << "little-endian float";

    SMCKeyValues temps;
    for (const auto& entry : SMCSensorCatalog::entries())
        if (const auto v = intel.client.read(entry.key)) temps[entry.key] = *v;
    EXPECT_EQ(SMCSensorCatalog::readings(temps).size(), 3u);
}

TEST(SMCClient, CachesKeyInformationAndWritesOnlyFanKeys)
{
    Rig rig(SimulatedSMC::intelMac(1));
    EXPECT_EQ(rig.client.read("F0Ac"), 1200);
    EXPECT_EQ(rig.client.read("F0Ac"), 1200);
    EXPECT_EQ(rig.smc.driverCalls(SMCCommand::readKeyInfo), 1u);
    EXPECT_EQ(rig.smc.driverCalls(SMCCommand::readBytes), 2u);

    EXPECT_FALSE(rig.client.read("TZZZ"));
    EXPECT_FALSE(rig.client.read("TZZZ"));
    EXPECT_EQ(rig.smc.driverCalls(SMCCommand::readKeyInfo), 2u) << "a missing key is asked about once";

    const uint64_t before = rig.smc.driverCalls();
    for (const char* key : {"FNum", "F0Mn", "F4Tg", "TC0P"}) EXPECT_FALSE(rig.client.write(key, 1)) << key;
    EXPECT_FALSE(rig.client.write("FS! ", 70000)) << "does not fit ui16";
    EXPECT_EQ(rig.smc.driverCalls(), before + 1) << "only the key information of FS! was asked";
    EXPECT_TRUE(SMCClient::isWritable("F3Tg"));
    EXPECT_TRUE(rig.client.write("F0Tg", 2000));
}

TEST(SimulatedSMC, ForcingAFanBehindFtstTakesThreeStepsAndWaitsForTheReadBack)
{
    Rig rig(SimulatedSMC::appleSiliconMac(2));
    EXPECT_EQ(rig.executor.availability(0), (FanKeyAvailability{"F0md", false, true, true}));
    const auto steps = rig.force(0, 9000);
    EXPECT_EQ(steps, (std::vector{SMCWrite::value("Ftst", 1), SMCWrite::modeConfirmed("F0md", 1),
                                  SMCWrite::value("F0Tg", 4900)}))
        << "the target is clamped to the fan's maximum";
    ASSERT_TRUE(rig.executor.execute(steps));
    EXPECT_TRUE(rig.executor.unlockSet());
    EXPECT_EQ(rig.pauses, 3) << "the mode shows 0.12 s after the write";
    EXPECT_TRUE(rig.smc.isForced(0));
    EXPECT_FALSE(rig.smc.isForced(1));

    // A second fan needs no unlock step any more.
    EXPECT_EQ(rig.force(1, 2000).size(), 2u);

    // The actual speed drifts toward the target as time passes.
    const double start = *rig.client.read("F0Ac");
    rig.clock.advance(1);
    const double later = *rig.client.read("F0Ac");
    EXPECT_GT(later, start);
    rig.clock.advance(10);
    EXPECT_EQ(rig.client.read("F0Ac"), 4900);
}

TEST(SimulatedSMC, AFanWithBothModeKeysUsesTheUpperCaseOne)
{
    auto config = SimulatedSMC::appleSiliconMac(1);
    config.modeKeys = SimulatedSMC::ModeKeys::both;
    Rig rig(config);
    EXPECT_EQ(rig.executor.availability(0).modeKey, "F0Md");
    ASSERT_TRUE(rig.executor.execute(rig.force(0, 2000)));
    EXPECT_EQ(rig.client.read("F0md"), 1) << "both keys name the one mode";
}

TEST(SimulatedSMC, ModeWritesWithoutTheUnlockAreIgnored)
{
    Rig rig(SimulatedSMC::appleSiliconMac(1));
    const auto steps = FanWritePlan::forceSteps(0, rig.executor.availability(0), true, 2000, {1000, 4900});
    ASSERT_TRUE(steps);
    EXPECT_FALSE(rig.executor.execute(*steps)) << "believing Ftst set when it is not";
    EXPECT_EQ(rig.pauses, FanWritePlan::confirmAttempts);
    EXPECT_FALSE(rig.smc.isForced(0));
}

TEST(SimulatedSMC, TheForceMaskKeepsOtherFansBits)
{
    Rig rig(SimulatedSMC::intelMac(3));
    ASSERT_TRUE(rig.client.write("FS! ", 0b100));  // fan 2 forced by someone else
    const auto steps = rig.force(0, 2500);
    EXPECT_EQ(steps, (std::vector{SMCWrite::forceBit(0, true), SMCWrite::value("F0Tg", 2500)}));
    ASSERT_TRUE(rig.executor.execute(steps));
    EXPECT_EQ(rig.smc.peek("FS! "), 0b101);
    EXPECT_TRUE(rig.smc.isForced(0));
    ASSERT_TRUE(rig.executor.execute(rig.restore({0}, {})));
    EXPECT_EQ(rig.smc.peek("FS! "), 0b100);
    EXPECT_FALSE(rig.smc.isForced(0));

    rig.smc.failNext("FS! ", SMCCommand::readBytes);
    EXPECT_FALSE(rig.executor.execute({SMCWrite::forceBit(1, true)})) << "the mask could not be read";
    EXPECT_EQ(rig.smc.peek("FS! "), 0b100);
}

TEST(SimulatedSMC, ReleasingFansGoesInFanOrderThenClearsTheUnlock)
{
    Rig rig(SimulatedSMC::appleSiliconMac(3));
    ASSERT_TRUE(rig.executor.execute(rig.force(2, 2000)));
    ASSERT_TRUE(rig.executor.execute(rig.force(0, 2000)));
    const size_t before = rig.smc.writes().size();
    ASSERT_TRUE(rig.executor.execute(rig.restore({2, 0}, {})));
    const std::vector<std::pair<std::string, double>> released(rig.smc.writes().begin() + static_cast<long>(before),
                                                                rig.smc.writes().end());
    EXPECT_EQ(released, (std::vector<std::pair<std::string, double>>{{"F0md", 0}, {"F2md", 0}, {"Ftst", 0}}));
    EXPECT_FALSE(rig.executor.unlockSet());
    rig.clock.advance(1);
    EXPECT_FALSE(rig.smc.isForced(0));
    EXPECT_FALSE(rig.smc.isForced(2));
}

TEST(SimulatedSMC, AFailedUnlockClearIsRetried)
{
    Rig rig(SimulatedSMC::appleSiliconMac(1));
    ASSERT_TRUE(rig.executor.execute(rig.force(0, 2000)));
    rig.smc.failNext("Ftst", SMCCommand::writeBytes);
    EXPECT_FALSE(rig.executor.execute(rig.restore({0}, {})));
    EXPECT_EQ(rig.smc.peek("Ftst"), 1) << "the fans are still in test mode";
    EXPECT_TRUE(rig.executor.unlockSet()) << "so the clear is still owed";

    // The next idle restore has only the clear left to do, and it goes through.
    const auto retry = rig.restore({}, {});
    EXPECT_EQ(retry, std::vector{SMCWrite::value("Ftst", 0)});
    EXPECT_TRUE(rig.executor.execute(retry));
    EXPECT_EQ(rig.smc.peek("Ftst"), 0);
    EXPECT_FALSE(rig.executor.unlockSet());
    EXPECT_TRUE(rig.restore({}, {}).empty());
}

TEST(SimulatedSMC, TheCurvePlanDrivesTheSimulatedFan)
{
    Rig rig(SimulatedSMC::intelMac(1));
    rig.smc.setTemperature("TC0P", 55);
    SMCKeyValues values;
    for (const std::string key : {"F0Ac", "F0Mn", "F0Mx"}) values[key] = *rig.client.read(key);
    const auto fans = SMCFanKeys::readings(rig.client.read("FNum"), values);
    const auto temps = SMCSensorCatalog::readings({{"TC0P", *rig.client.read("TC0P")}});
    const auto control = FanPlanner::controlCelsius(SensorSnapshot(temps, fans));
    EXPECT_EQ(control, 55);
    const FanPlan plan = FanPlanner::plan(FanMode::curve(FanCurve::balanced()), fans, control, rig.clock.now(),
                                          rig.clock.now());
    ASSERT_TRUE(plan.asTargets());
    EXPECT_EQ(plan.asTargets()->rpm.at(0), 1920);
    ASSERT_TRUE(rig.executor.execute(rig.force(0, 1920)));
    rig.clock.advance(5);
    EXPECT_EQ(rig.client.read("F0Ac"), 1920);
}

}  // namespace
}  // namespace zentrol

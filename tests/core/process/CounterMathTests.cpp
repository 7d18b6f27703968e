#include <gtest/gtest.h>

#include "core/process/CounterMath.h"
#include "core/process/ProcessIORateCalculator.h"
#include "core/process/ThroughputCalculator.h"

namespace zentrol {
namespace {

constexpr uint64_t second = 1'000'000'000;

TEST(CounterMath, DeltaRefusesACounterThatWentBack)
{
    EXPECT_FALSE(CounterMath::delta(10, 7));
    EXPECT_EQ(CounterMath::delta(7, 10), 3u);
}

TEST(CounterMath, WrappingDelta)
{
    EXPECT_EQ(CounterMath::wrappingDelta(250, 4, 8), 10u);
    EXPECT_EQ(CounterMath::wrappingDelta(300, 310, 8), 10u);
    EXPECT_EQ(CounterMath::wrappingDelta(10, 4, 64), UINT64_MAX - 5) << "2^64 − 6";
    EXPECT_EQ(CounterMath::wrappingDelta(4'294'967'290u, 10, 32), 16u);
    EXPECT_EQ(CounterMath::wrappingDelta(10, 4, 0), UINT64_MAX - 5);
    EXPECT_EQ(CounterMath::wrappingDelta(10, 4, -3), UINT64_MAX - 5);
    EXPECT_EQ(CounterMath::wrappingDelta(UINT64_MAX, 5, 63), 6u);
}

TEST(CounterMath, Rate)
{
    EXPECT_FALSE(CounterMath::rate(500, 0));
    EXPECT_EQ(CounterMath::rate(500, 250'000'000), 2000.0);
}

ProcessSample ioSample(int32_t pid, ProcessIOCounters io, std::optional<double> start = 100.0)
{
    ProcessSample s;
    s.pid = pid;
    s.io = io;
    if (start) s.startTime = Date::fromTimeIntervalSince1970(*start);
    return s;
}

const Date t0 = Date::fromTimeIntervalSince1970(1000);

TEST(ProcessIORateCalculator, FirstStepTakesBaselinesOnly)
{
    ProcessIORateCalculator calc(250'000'000);
    EXPECT_TRUE(calc.update({ioSample(1, {100, 100, 10, 10})}, 5 * second, t0).empty());
    const auto rates = calc.update({ioSample(1, {300, 500, 30, 50})}, 7 * second, t0 + 2);
    ASSERT_TRUE(rates.count(1));
    EXPECT_EQ(rates.at(1), (ProcessIORates{100, 200, 10, 20}));
}

TEST(ProcessIORateCalculator, ACounterThatDropsGivesNoRateThenMeasuresFromTheDrop)
{
    ProcessIORateCalculator calc(250'000'000);
    calc.update({ioSample(1, {100, 1000, 0, 0})}, 1 * second, t0);
    EXPECT_FALSE(calc.update({ioSample(1, {200, 10, 0, 0})}, 2 * second, t0 + 1).count(1));
    const auto rates = calc.update({ioSample(1, {300, 30, 0, 0})}, 3 * second, t0 + 2);
    EXPECT_EQ(rates.at(1), (ProcessIORates{100, 20, 0, 0}));
}

TEST(ProcessIORateCalculator, AReusedPidCountsOnlyWhenBornDuringTheInterval)
{
    ProcessIORateCalculator calc(250'000'000);
    calc.update({ioSample(1, {100, 0, 0, 0}, 100.0), ioSample(2, {100, 0, 0, 0}, 100.0)}, 1 * second, t0);
    // pid 1 reborn after the last step; pid 2 reborn (start moved 2 s) but before it.
    const auto rates = calc.update({ioSample(1, {50, 0, 0, 0}, 1000.5), ioSample(2, {50, 0, 0, 0}, 102.0)}, 2 * second, t0 + 1);
    ASSERT_TRUE(rates.count(1));
    EXPECT_EQ(rates.at(1).diskReadBytesPerSec, 50);
    EXPECT_FALSE(rates.count(2));
}

TEST(ProcessIORateCalculator, StartTimesWithinAMillisecondAreTheSameProcess)
{
    ProcessIORateCalculator calc(250'000'000);
    calc.update({ioSample(1, {0, 0, 0, 0}, 100.0), ioSample(2, {0, 0, 0, 0}, 100.0)}, 1 * second, t0);
    const auto rates = calc.update({ioSample(1, {10, 0, 0, 0}, 100.0005), ioSample(2, {10, 0, 0, 0}, 100.001)}, 2 * second, t0 + 1);
    EXPECT_TRUE(rates.count(1));
    EXPECT_FALSE(rates.count(2)) << "a full millisecond apart is another process";
}

TEST(ProcessIORateCalculator, AShortIntervalAnswersFromTheLastStepWithoutChangingState)
{
    ProcessIORateCalculator calc(250'000'000);
    calc.update({ioSample(1, {0, 0, 0, 0}), ioSample(2, {0, 0, 0, 0})}, 1 * second, t0);
    const auto full = calc.update({ioSample(1, {100, 0, 0, 0}), ioSample(2, {100, 0, 0, 0})}, 2 * second, t0 + 1);
    const auto cached = calc.update({ioSample(1, {900, 0, 0, 0}), ioSample(3, {0, 0, 0, 0})}, 2 * second + 100'000'000, t0 + 1.1);
    EXPECT_EQ(cached.size(), 1u);
    EXPECT_EQ(cached.at(1), full.at(1));
    // The next full step still measures from the last full step's baselines.
    const auto next = calc.update({ioSample(1, {300, 0, 0, 0})}, 3 * second, t0 + 2);
    EXPECT_EQ(next.at(1).diskReadBytesPerSec, 200);
}

TEST(ProcessIORateCalculator, AClockThatWentBackActsLikeAFirstStep)
{
    ProcessIORateCalculator calc(250'000'000);
    calc.update({ioSample(1, {0, 0, 0, 0})}, 5 * second, t0);
    EXPECT_TRUE(calc.update({ioSample(1, {100, 0, 0, 0})}, 4 * second, t0 + 1).empty());
    EXPECT_EQ(calc.update({ioSample(1, {300, 0, 0, 0})}, 6 * second, t0 + 2).at(1).diskReadBytesPerSec, 100);
}

TEST(ProcessIORateCalculator, ResetForgetsEverything)
{
    ProcessIORateCalculator calc(250'000'000);
    calc.update({ioSample(1, {0, 0, 0, 0})}, 1 * second, t0);
    calc.reset();
    EXPECT_TRUE(calc.update({ioSample(1, {100, 0, 0, 0})}, 2 * second, t0 + 1).empty());
    EXPECT_EQ(calc.minimumIntervalNs(), 250'000'000u);
}

using Counters = std::unordered_map<std::string, DeviceByteCounters>;

TEST(ThroughputCalculator, SumsDeltasOfKnownDevices)
{
    ThroughputCalculator calc(64);
    EXPECT_FALSE(calc.update(Counters{{"en0", {1000, 500}}, {"en1", {1000, 0}}}, 1 * second));
    // en1 went back (a reset), en2 is new: both contribute 0.
    const auto t = calc.update(Counters{{"en0", {3000, 1500}}, {"en1", {200, 0}}, {"en2", {9999, 9999}}}, 3 * second);
    ASSERT_TRUE(t);
    EXPECT_EQ(*t, (Throughput{1000, 500}));
    EXPECT_FALSE(calc.update(Counters{{"en0", {4000, 1500}}}, 3 * second)) << "clock did not advance";
}

TEST(ThroughputCalculator, NarrowCountersWrapOnce)
{
    ThroughputCalculator calc(32);
    calc.update(Counters{{"d", {4'294'967'290u, 0}}}, 1 * second);
    EXPECT_EQ(calc.update(Counters{{"d", {10, 0}}}, 2 * second)->inPerSec, 16);
}

TEST(NetworkInterfaces, EthernetNamesAndWhatCounts)
{
    EXPECT_TRUE(NetworkInterfaces::isEthernetName("en0"));
    EXPECT_TRUE(NetworkInterfaces::isEthernetName("en12"));
    for (const char* name : {"en", "en0a", "bridge0", "en\xd9\xa3", "eth0"}) EXPECT_FALSE(NetworkInterfaces::isEthernetName(name)) << name;
    EXPECT_FALSE(NetworkInterfaces::countsTowardThroughput("en5", true, std::nullopt));
    EXPECT_TRUE(NetworkInterfaces::countsTowardThroughput("en5", false, 6));
    EXPECT_TRUE(NetworkInterfaces::countsTowardThroughput("en5", false, std::nullopt));
    EXPECT_FALSE(NetworkInterfaces::countsTowardThroughput("en5", false, 24));
}

TEST(NetworkInterfaces, TheLinuxProfileCountsDeviceBackedEthernetOnly)
{
    const auto linux = NetworkInterfaces::Profile::linuxProfile();
    struct Case {
        const char* name;
        bool loopback;
        int type;
        bool device;
        bool counts;
    };
    const Case cases[] = {
        {"eth0", false, 1, true, true},        {"enp3s0", false, 1, true, true},
        {"wlp2s0", false, 1, true, true},      {"lo", true, 772, false, false},
        {"docker0", false, 1, false, false},   {"veth12ab", false, 1, false, false},
        {"br-5f2a", false, 1, false, false},   {"tun0", false, 65534, false, false},
        {"wwan0", false, 65534, true, false},  {"en0", false, 1, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NetworkInterfaces::countsTowardThroughput(c.name, c.loopback, c.type, c.device, linux), c.counts)
            << c.name;
    EXPECT_FALSE(NetworkInterfaces::countsTowardThroughput("eth0", false, 1, true,
                                                           NetworkInterfaces::Profile::macOSProfile()))
        << "the Mac's rule goes by name";
}

TEST(DiskDevices, DiskImagesNeverCount)
{
    EXPECT_FALSE(DiskDevices::countsTowardThroughput(std::string("VIRTUAL interface"), std::nullopt));
    EXPECT_FALSE(DiskDevices::countsTowardThroughput(std::nullopt, std::string("IOHDIXHDDriveOutKernel")));
    EXPECT_TRUE(DiskDevices::countsTowardThroughput(std::nullopt, std::string("iohdixhddrive")));
    EXPECT_TRUE(DiskDevices::countsTowardThroughput(std::nullopt, std::nullopt));
    EXPECT_TRUE(DiskDevices::countsTowardThroughput(std::string("PCI-Express"), std::string("IONVMeController")));
}

}  // namespace
}  // namespace zentrol

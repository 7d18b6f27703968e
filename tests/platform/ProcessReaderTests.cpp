// The per-process readings, on a fixture /proc and on this machine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "platform/linux/ProcessFactsReader.h"
#include "zentrol/platform/ProcessReader.h"
#include "platform/linux/LinuxProcessReader.h"
#include "platform/linux/ProcessStartTime.h"

namespace zentrol {
namespace {

const std::string processes = test::fixturePath("proc/processes-of-every-kind");

uint64_t ticksNs(uint64_t ticks) { return ProcessFactsReader::timebase().nanoseconds(ticks); }

TEST(LinuxProcessReader, ListsTheNumericEntries)
{
    LinuxProcessReader reader(processes);
    auto pids = reader.listAllPIDs();
    std::sort(pids.begin(), pids.end());
    EXPECT_EQ(pids, (std::vector<int32_t>{1, 2, 777, 900, 901, 4242}));
    EXPECT_TRUE(LinuxProcessReader("/no/such/proc").listAllPIDs().empty());
}

TEST(LinuxProcessReader, AProcessWithThreadsAndADeletedExecutable)
{
    LinuxProcessReader reader(processes);
    const auto reading = reader.read(4242);
    ASSERT_TRUE(reading);
    const ProcessSample& s = reading->sample;
    EXPECT_EQ(reading->kernelName, "Web Content (x) y");
    EXPECT_EQ(s.pid, 4242);
    EXPECT_EQ(s.ppid, 1);
    EXPECT_EQ(s.uid, 1000u);
    EXPECT_EQ(s.path, "/usr/lib/firefox/firefox") << "without \" (deleted)\"";
    EXPECT_EQ(s.cpuTimeNs, ticksNs(300));
    EXPECT_EQ(s.residentBytes, 204800u * 1024);
    EXPECT_EQ(s.footprintBytes, (102400u + 1024u) * 1024) << "anonymous memory plus swap";
    EXPECT_EQ(s.threads, 3);
    const double hz = static_cast<double>(ProcessStartTime::ticksPerSecond());
    EXPECT_EQ(s.startTime, Date::fromTimeIntervalSince1970(1'700'000'000.0 + 150000 / hz));
    EXPECT_EQ(s.io, (ProcessIOCounters{1048576, 524288, 10 + 20 + 30, 0})) << "wake-ups summed over the threads";
    EXPECT_FALSE(s.accessDenied);
    EXPECT_EQ(s.responsiblePID, std::nullopt);
    EXPECT_TRUE(s.name.empty() && s.userName.empty()) << "naming is the engine's";
}

TEST(LinuxProcessReader, KernelThreadsEndedProcessesAndArguments)
{
    LinuxProcessReader reader(processes);
    const auto kernel = reader.read(2);
    ASSERT_TRUE(kernel);
    EXPECT_EQ(kernel->sample.path, std::nullopt);
    EXPECT_EQ(kernel->sample.residentBytes, 0u) << "a kernel thread holds no memory of its own";
    EXPECT_EQ(kernel->sample.footprintBytes, 0u);
    EXPECT_EQ(kernel->sample.io->idleWakeups, 167u) << "one thread: its own file's count";

    const auto ended = reader.read(900);
    ASSERT_TRUE(ended) << "described from what was read before it ended";
    EXPECT_EQ(ended->sample.cpuTimeNs, std::nullopt);
    EXPECT_EQ(ended->sample.io, std::nullopt);
    EXPECT_FALSE(ended->sample.accessDenied) << "an ended process is not restricted";

    EXPECT_EQ(reader.read(3), std::nullopt);
    EXPECT_EQ(reader.read(0), std::nullopt);

    const auto args = reader.arguments(777);
    ASSERT_TRUE(args);
    EXPECT_EQ(args->executablePath, "/home/me/.local/share/tool/versions/2.1.3");
    EXPECT_EQ(args->arguments, (std::vector<std::string>{"claude", "--resume"}));
    EXPECT_EQ(reader.arguments(2), std::nullopt) << "kernel threads have no arguments";
}

TEST(LinuxProcessReader, ParsesIOAndSwitches)
{
    EXPECT_EQ(LinuxProcessReader::parseIO("rchar: 1\nread_bytes: 4096\nwrite_bytes: 8192\n"), (std::pair<uint64_t, uint64_t>{4096, 8192}));
    EXPECT_EQ(LinuxProcessReader::parseIO("rchar: 1\nread_bytes: 4096\n"), std::nullopt);
    EXPECT_EQ(LinuxProcessReader::parseIO("xread_bytes: 1\nwrite_bytes: 2\n"), std::nullopt);
    EXPECT_EQ(LinuxProcessReader::voluntarySwitches("nonvoluntary_ctxt_switches:\t9\nvoluntary_ctxt_switches:\t4\n"), 4u);
}

TEST(LinuxProcessReaderLive, ThisProcess)
{
    LinuxProcessReader reader;
    const auto pids = reader.listAllPIDs();
    EXPECT_NE(std::find(pids.begin(), pids.end(), ::getpid()), pids.end());
    const auto me = reader.read(::getpid());
    ASSERT_TRUE(me);
    EXPECT_EQ(me->sample.uid, ::geteuid());
    EXPECT_EQ(me->sample.ppid, ::getppid());
    EXPECT_TRUE(me->sample.path && me->sample.path->ends_with("zentrol_platform_tests")) << me->sample.path.value_or("");
    EXPECT_TRUE(me->sample.cpuTimeNs);
    EXPECT_GT(me->sample.residentBytes.value_or(0), 0u);
    EXPECT_GE(me->sample.threads.value_or(0), 1);
    EXPECT_TRUE(me->sample.io);
    EXPECT_EQ(me->sample.startTime, ProcessStartTime::shared().of(::getpid()));
    EXPECT_EQ(reader.userName(0), "root");
}

// Another user's process: its io file is refused, so it is restricted and
// has no counters at all, for the helper to fill in.
TEST(LinuxProcessReaderLive, AnotherUsersProcessIsRestricted)
{
    test::ChildProcess sleeper({"sleep", "30"});
    ASSERT_TRUE(sleeper.started());
    const pid_t target = test::anotherUsersProcess(sleeper.pid());
    const auto restricted = test::asOrdinaryUser([&] {
        const auto reading = LinuxProcessReader().read(target);
        if (!reading) return false;
        const ProcessSample& s = reading->sample;
        return s.accessDenied && !s.cpuTimeNs && !s.residentBytes && !s.footprintBytes && !s.threads && !s.io &&
               s.startTime && s.uid == 0;
    });
    if (!restricted) GTEST_SKIP() << "can't become an ordinary user here";
    EXPECT_TRUE(*restricted);
}

}  // namespace
}  // namespace zentrol

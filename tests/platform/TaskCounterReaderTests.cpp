// The helper's task counters, on a fixture /proc and on this machine.
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/linux/ProcessFactsReader.h"
#include "platform/linux/TaskCounterReader.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

uint64_t ticksNs(uint64_t ticks) { return ProcessFactsReader::timebase().nanoseconds(ticks); }

std::vector<int32_t> pidsOf(const std::vector<HelperTaskInfo>& tasks)
{
    std::vector<int32_t> pids;
    for (const auto& t : tasks) pids.push_back(t.pid);
    return pids;
}

TEST(TaskCounterReader, ReadsEachWantedProcessOnceInOrder)
{
    TaskCounterReader reader(test::fixturePath("proc/processes-of-every-kind"));
    const auto tasks = reader.read({4242, -1, 4242, 900, 3, 2, 777});
    EXPECT_EQ(pidsOf(tasks), (std::vector<int32_t>{4242, 900, 2, 777})) << "3 does not exist";

    const HelperTaskInfo threaded{4242, ticksNs(300), 204800u * 1024, 3, (102400u + 1024u) * 1024,
                                  ProcessIOCounters{1048576, 524288, 10 + 20 + 30, 0}};
    EXPECT_EQ(tasks[0], threaded);
    const HelperTaskInfo withoutUsage{900, ticksNs(2), 0, 1, std::nullopt, std::nullopt};
    EXPECT_EQ(tasks[1], withoutUsage) << "no io file: the counters without the usage record";
    const HelperTaskInfo kernel{2, ticksNs(3), 0, 1, 0, ProcessIOCounters{0, 0, 167, 0}};
    EXPECT_EQ(tasks[2], kernel);
}

TEST(TaskCounterReader, ProcessIDZeroIsLookedUpAndTheListIsCapped)
{
    TaskCounterReader reader(test::fixturePath("proc/processes-of-every-kind"));
    EXPECT_TRUE(reader.read(std::vector<int32_t>{0}).empty()) << "looked up; Linux has no process 0";
    std::vector<int32_t> many(9000);
    for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<int32_t>(10000 + i);
    many[8191] = 2;
    many[8192] = 4242;
    EXPECT_EQ(pidsOf(reader.read(many)), std::vector<int32_t>{2}) << "only the first 8192 are read";
}

TEST(TaskCounterReader, OtherUsersProcessesOnThisMachine)
{
    TaskCounterReader reader;
    test::OtherUsersProcess nobodys;
    const auto task = reader.read(nobodys.pid());
    ASSERT_TRUE(task);
    EXPECT_EQ(task->threads, 1);
    EXPECT_GT(task->residentBytes, 0u);
    if (::geteuid() == 0) {
        EXPECT_TRUE(task->io.has_value()) << "root reads every process's io";
        EXPECT_TRUE(task->footprintBytes.has_value());
    }
    EXPECT_EQ(reader.read(test::exitedPID()), std::nullopt);
}

}  // namespace
}  // namespace zentrol

#include <gtest/gtest.h>

#include "platform/linux/HostCPUReader.h"

namespace zentrol {
namespace {

TEST(HostCPUReader, FoldsLinuxStatesIntoFourCounters)
{
    const auto ticks = HostCPUReader::parse("cpu  10 2 30 400 5 6 7 8 0 0\ncpu0 1 1 1 1 1 1 1 1 0 0\n");
    ASSERT_TRUE(ticks);
    EXPECT_EQ(*ticks, (HostCPUTicks{10, 30 + 6 + 7 + 8, 400 + 5, 2}));
}

TEST(HostCPUReader, CountersAreCutTo32Bits)
{
    const auto ticks = HostCPUReader::parse("cpu  4294967306 0 0 0\n");
    ASSERT_TRUE(ticks);
    EXPECT_EQ(ticks->user, 10u);
}

TEST(HostCPUReader, RefusesWhatIsNotAStatFile)
{
    EXPECT_FALSE(HostCPUReader::parse(""));
    EXPECT_FALSE(HostCPUReader::parse("cpu0 1 2 3 4\n"));
    EXPECT_FALSE(HostCPUReader::parse("cpu  1 2\n"));
    EXPECT_FALSE(HostCPUReader::parse("cpu  x y z w\n"));
}

TEST(HostCPUReader, ReadsThisMachine)
{
    const auto ticks = HostCPUReader::read();
    ASSERT_TRUE(ticks);
    EXPECT_GT(static_cast<uint64_t>(ticks->user) + ticks->system + ticks->idle, 0u);
}

}  // namespace
}  // namespace zentrol

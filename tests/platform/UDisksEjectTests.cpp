// Finding the UDisks2 object of a mounted volume, and what an eject says
// when there is no disk service.
#include <gtest/gtest.h>

#include "platform/linux/UDisksEject.h"

namespace zentrol {
namespace {

const char* mountinfo =
    "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
    "40 22 8:1 / /media/me/MY\\040STICK rw,nosuid shared:20 - vfat /dev/sda1 rw\n"
    "41 22 0:45 / /run/user/1000 rw - tmpfs tmpfs rw\n";

TEST(UDisksEject, TheVolumeIsFoundThroughItsMountAndNamedAsUDisksNamesIt)
{
    EXPECT_EQ(UDisksEject::deviceAt("/", mountinfo), "nvme0n1p2");
    EXPECT_EQ(UDisksEject::deviceAt("/media/me/MY STICK", mountinfo), "sda1");
    EXPECT_FALSE(UDisksEject::deviceAt("/run/user/1000", mountinfo)) << "not a disk";
    EXPECT_EQ(UDisksEject::blockObjectPath("sda1"), "/org/freedesktop/UDisks2/block_devices/sda1");
    EXPECT_EQ(UDisksEject::blockObjectPath("dm-0"), "/org/freedesktop/UDisks2/block_devices/dm_2d0");
}

TEST(UDisksEject, FailuresAreSentencesNotSuccesses)
{
    const auto notMounted = UDisksEject::eject("/nowhere", mountinfo, std::nullopt);
    ASSERT_FALSE(notMounted);
    EXPECT_EQ(notMounted.error(), "“/nowhere” isn’t a mounted disk.");
    const auto noBus = UDisksEject::eject("/media/me/MY STICK", mountinfo, "unix:path=/nonexistent/bus");
    ASSERT_FALSE(noBus);
    EXPECT_EQ(noBus.error(), "The disk service isn’t available, so the volume can’t be ejected.");
}

}  // namespace
}  // namespace zentrol

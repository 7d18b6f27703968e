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

// Inside a chroot "/" is no mount point, and the mount of its file system
// lies outside the chroot: mountinfo lists none at "/". The root is still a
// block device's file system, found by the device that holds it.
TEST(UDisksEject, TheRootOfAChrootIsTheDiskThatHoldsIt)
{
    const char* inAChroot =
        "76 54 0:45 / /proc rw,relatime - proc proc rw\n"
        "94 54 0:46 / /tmp rw,relatime - tmpfs tmpfs rw\n";
    LinuxMountInfo::Mount root{"254:0", "/", "/", "ext4", "/dev/vda"};  // as stat and the kernel name it
    EXPECT_EQ(UDisksEject::deviceAt("/", inAChroot, root), "vda");
    EXPECT_FALSE(UDisksEject::deviceAt("/", inAChroot)) << "without what stat says of it";
    EXPECT_FALSE(UDisksEject::deviceAt("/tmp", inAChroot, root)) << "a folder that is no disk's mount";
    // Its disk mounted again inside the chroot, at another place.
    const std::string seenElsewhere = std::string(inAChroot) + "97 54 254:0 /srv /mnt rw - ext4 /dev/vda rw\n";
    EXPECT_EQ(UDisksEject::deviceAt("/", seenElsewhere, LinuxMountInfo::Mount{"254:0", "/", "/", "ext4", ""}), "vda");
    // A root of no block device (an overlay), and a mount at "/" that wins over what stat says.
    EXPECT_FALSE(UDisksEject::deviceAt("/", inAChroot, LinuxMountInfo::Mount{"0:52", "/", "/", "overlay", ""}));
    EXPECT_EQ(UDisksEject::deviceAt("/", mountinfo, root), "nvme0n1p2");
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

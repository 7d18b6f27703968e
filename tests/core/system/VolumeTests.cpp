#include <gtest/gtest.h>

#include "platform/linux/LinuxMountInfo.h"
#include "core/system/VolumeList.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

constexpr uint64_t GB = 1'000'000'000;

VolumeInfo volumeOf(const std::string& path, uint64_t total, uint64_t available,
                  std::optional<uint64_t> withoutPurgeable = std::nullopt)
{
    return VolumeInfo(path, path, "APFS", total, available, withoutPurgeable, true, true, false, false, path == "/");
}

TEST(FreeSpaceStatus, Levels)
{
    const std::tuple<uint64_t, uint64_t, StatusLevel> cases[] = {
        {4 * GB, 3'600'000'000, StatusLevel::critical},   // 90 % free, but under 5 GB
        {2000 * GB, 60 * GB, StatusLevel::critical},      // 3 %
        {200 * GB, 14 * GB, StatusLevel::elevated},       // 7 %
        {2000 * GB, 150 * GB, StatusLevel::normal},       // 7.5 %, but 150 GB
        {100 * GB, 5 * GB, StatusLevel::elevated},        // exactly 5 GB is not critical by size
        {100 * GB, 4'999'999'999, StatusLevel::critical},
    };
    for (const auto& [total, available, level] : cases)
        EXPECT_EQ(FreeSpaceStatus::level(volumeOf("/v", total, available)), level) << total << " " << available;
    EXPECT_EQ(FreeSpaceStatus::level(std::nullopt), StatusLevel::normal);
    EXPECT_EQ(FreeSpaceStatus::level(volumeOf("/v", 0, 0)), StatusLevel::normal);
}

TEST(VolumeInfo, ClampsAndShares)
{
    const VolumeInfo over = volumeOf("/v", 100, 150, 120);
    EXPECT_EQ(over.availableBytes, 100u);
    EXPECT_EQ(over.freeWithoutPurgeableBytes, 100u);
    EXPECT_EQ(over.usedBytes(), 0u);

    EXPECT_EQ(volumeOf("/v", 100, 40).purgeableBytes(), 0u);
    EXPECT_EQ(volumeOf("/v", 100, 40, 60).purgeableBytes(), 0u) << "purgeable-free above available";
    const VolumeInfo v = volumeOf("/v", 100, 40, 30);
    EXPECT_EQ(v.purgeableBytes(), 10u);
    const auto segments = v.capacitySegments();
    EXPECT_DOUBLE_EQ(segments[0], 0.6);
    EXPECT_DOUBLE_EQ(segments[1], 0.1);
    EXPECT_DOUBLE_EQ(segments[2], 0.3);
    EXPECT_EQ(volumeOf("/v", 0, 0).capacitySegments(), (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(volumeOf("/v", 0, 0).freeFraction(), 0);
    EXPECT_EQ(volumeOf("/v", 20 * GB, 12'345'000'000).freeText(), "12.3 GB free");
}

TEST(VolumeInfo, External)
{
    VolumeInfo v = volumeOf("/Volumes/Stick", GB, GB);
    v.isInternal = true;
    EXPECT_FALSE(v.isExternal());
    v.isRemovable = true;
    EXPECT_TRUE(v.isExternal());
    v.isRoot = true;
    EXPECT_FALSE(v.isExternal());
    v = volumeOf("/Volumes/Net", GB, GB);
    v.isInternal = false;
    EXPECT_TRUE(v.isExternal());
}

TEST(VolumeFormat, DecimalBytes)
{
    const std::pair<std::optional<uint64_t>, const char*> cases[] = {
        {999, "999 B"}, {1000, "1 KB"}, {999'999, "1000 KB"}, {1'500'000, "1.5 MB"}, {999'999'999, "1000.0 MB"},
        {1'000'000'000, "1.0 GB"}, {2'000'000'000'000, "2.00 TB"}, {UINT64_MAX, "18446744.07 TB"}, {std::nullopt, "—"},
    };
    for (const auto& [input, text] : cases) EXPECT_EQ(VolumeFormat::bytes(input), text) << text;
}

TEST(VolumeList, FiltersAndOrders)
{
    VolumeInfo network = volumeOf("/Volumes/Share", GB, GB);
    network.isLocal = false;
    VolumeInfo external10 = volumeOf("/Volumes/Data 10", GB, GB);
    external10.isInternal = false;
    external10.name = "Data 10";
    VolumeInfo external9 = external10;
    external9.path = "/Volumes/Data 9";
    external9.name = "Data 9";
    VolumeInfo upper = external10;
    upper.path = "/Volumes/ABC";
    upper.name = "ABC";
    VolumeInfo lower = upper;
    lower.path = "/Volumes/abc";
    lower.name = "abc";
    VolumeInfo duplicate = volumeOf("/System/Volumes/Data", 2 * GB, GB);
    const std::vector<VolumeInfo> input{external10, lower, network, volumeOf("/System/Volumes/Data", GB, GB),
                                        volumeOf("/Volumes/Empty", 0, 0), upper, duplicate, external9, volumeOf("/", GB, GB)};

    std::vector<std::string> paths;
    for (const VolumeInfo& v : VolumeList::listed(input, false)) paths.push_back(v.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/", "/System/Volumes/Data", "/Volumes/abc", "/Volumes/ABC",
                                               "/Volumes/Data 9", "/Volumes/Data 10"}));
    EXPECT_EQ(VolumeList::listed(input, true).size(), 7u);
    EXPECT_EQ(VolumeList::listed(input, false)[1].totalBytes, GB) << "the first of two volumes with one path stays";
}

TEST(VolumeList, StartupVolumeAndRefresh)
{
    VolumeInfo external = volumeOf("/Volumes/X", GB, GB);
    external.isInternal = false;
    const VolumeInfo internal = volumeOf("/System/Volumes/Data", GB, GB);
    EXPECT_EQ(VolumeList::startupVolume({external, internal})->path, "/System/Volumes/Data");
    EXPECT_EQ(VolumeList::startupVolume({external, internal, volumeOf("/", GB, GB)})->path, "/");
    EXPECT_FALSE(VolumeList::startupVolume({}));

    const Date last = Date::fromTimeIntervalSince1970(1000);
    EXPECT_TRUE(VolumeRefresh::isDue(std::nullopt, last));
    EXPECT_FALSE(VolumeRefresh::isDue(last, last + 29.9));
    EXPECT_TRUE(VolumeRefresh::isDue(last, last + 30));
    EXPECT_TRUE(VolumeRefresh::isDue(last, last + -1)) << "the clock went back";
}

TEST(VolumeList, NameOrder)
{
    EXPECT_LT(VolumeList::compareNames("Disk 2", "Disk 10"), 0);
    EXPECT_LT(VolumeList::compareNames("disk 02", "Disk 3"), 0);
    EXPECT_EQ(VolumeList::compareNames("ÉTÉ", "été"), 0);
    EXPECT_GT(VolumeList::compareNames("Backup", "Back"), 0);
    EXPECT_EQ(VolumeList::compareNames("File 12345678901234567890123", "file 12345678901234567890123"), 0)
        << "digit runs longer than any integer compare too";
}

TEST(LinuxMountInfo, BlockBackedVolumes)
{
    const auto mounts = LinuxMountInfo::parse(test::readFile(test::fixturePath("system/mountinfo-btrfs-snaps-and-tmpfs.txt")));
    ASSERT_EQ(mounts.size(), 8u) << "the malformed line is skipped";
    EXPECT_EQ(mounts[7].mountPoint, "/media/me/My Stick");

    const auto volumes = LinuxMountInfo::volumeMounts(mounts);
    std::vector<std::string> points;
    for (const auto& m : volumes) points.push_back(m.mountPoint);
    EXPECT_EQ(points, (std::vector<std::string>{"/", "/boot/efi", "/media/me/My Stick"}))
        << "one per device, no pseudo file systems, no snap images";

    const auto root = LinuxMountInfo::volume(volumes[0], 500 * GB, 100 * GB, {});
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->isRoot);
    EXPECT_EQ(root->name, "/");
    EXPECT_EQ(root->fileSystem, "btrfs");
    const auto stick = LinuxMountInfo::volume(volumes[2], 64 * GB, 10 * GB, {"STICK", false, true, true});
    EXPECT_EQ(stick->name, "STICK");
    EXPECT_TRUE(stick->isExternal());
    EXPECT_EQ(LinuxMountInfo::volume(volumes[1], 512 * 1024 * 1024, 0, {})->name, "efi");
    EXPECT_FALSE(LinuxMountInfo::volume(volumes[1], 0, 0, {}));
}

// Inside a chroot (or a build root) "/" is a folder of a bigger mount whose
// mount point lies outside the process's root, so mountinfo lists no mount
// at "/": the startup volume is still the file system that holds it.
TEST(LinuxMountInfo, TheStartupMountIsWhatHoldsTheRootMountedThereOrNot)
{
    const std::string chroot = test::readFile(test::fixturePath("system/mountinfo-inside-a-chroot.txt"));
    // What stat and statfs say of "/" there.
    const LinuxMountInfo::Mount statSays{"254:0", "", "/", "ext4", "/dev/vda"};
    const struct {
        const char* name;
        std::string mountinfo;
        LinuxMountInfo::Mount expected;
    } cases[] = {
        {"a chroot", chroot, statSays},
        {"a chroot with a folder of its disk bound into it",
         chroot + "95 52 254:0 /srv/shared /home/dev/shared rw,relatime - xfs /dev/vda rw\n",
         {"254:0", "", "/", "xfs", "/dev/vda"}},
        {"no mountinfo", "", statSays},
        {"a machine", test::readFile(test::fixturePath("system/mountinfo-btrfs-snaps-and-tmpfs.txt")),
         {"0:26", "/@", "/", "btrfs", "/dev/nvme0n1p2"}},
        {"a container's overlay", "60 50 0:51 / / rw - overlay overlay rw,lowerdir=/l\n" + chroot,
         {"0:51", "/", "/", "overlay", "overlay"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mount = LinuxMountInfo::startupMount(LinuxMountInfo::parse(c.mountinfo), statSays);
        EXPECT_EQ(mount, c.expected);
        const auto volume = LinuxMountInfo::volume(mount, 250 * GB, 80 * GB, {});
        ASSERT_TRUE(volume);
        EXPECT_TRUE(volume->isRoot);
        EXPECT_EQ(volume->path, "/");
        EXPECT_EQ(VolumeList::startupVolume({*volume}), volume);
    }
    EXPECT_EQ(LinuxMountInfo::fileSystemName(0xEF53), "ext4");
    EXPECT_EQ(LinuxMountInfo::fileSystemName(0x1234), "");
}

}  // namespace
}  // namespace zentrol

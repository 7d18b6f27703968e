#include <gtest/gtest.h>

#include <limits>

#include "core/system/DiskutilParser.h"
#include "platform/linux/LinuxDiskutilInfo.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

using Dict = PlistValue::Dictionary;
using L = DriveHealthLevel;
const auto onMac = DiskutilParser::Profile::macOSProfile();
const auto onLinux = DiskutilParser::Profile::linuxProfile();

NVMeHealth spare(int64_t available, int64_t threshold)
{
    NVMeHealth n;
    n.availableSpare = available;
    n.availableSpareThreshold = threshold;
    return n;
}

TEST(DriveHealthRules, SpareEnduranceAndErrors)
{
    NVMeHealth used89, used90, oneError, threeErrors, temperatureOnly;
    used89.percentageUsed = 89;
    used90.percentageUsed = 90;
    oneError.mediaErrors = 1;
    threeErrors.mediaErrors = 3;
    temperatureOnly.temperatureCelsius = 40;
    const std::tuple<const char*, std::optional<std::string>, NVMeHealth, L, std::vector<std::string>> cases[] = {
        {"spare below threshold", std::nullopt, spare(4, 10), L::failing, {"Spare blocks are below the safe threshold."}},
        {"spare low", std::nullopt, spare(15, 10), L::warning, {"Spare blocks are running low (15%)."}},
        {"spare fine", std::nullopt, spare(20, 10), L::verified, {}},
        {"limit is 100", std::nullopt, spare(99, 95), L::warning, {"Spare blocks are running low (99%)."}},
        {"full spare", std::nullopt, spare(100, 95), L::verified, {}},
        {"threshold 0", std::nullopt, spare(0, 0), L::verified, {}},
        {"89% used", "Verified", used89, L::verified, {}},
        {"90% used", "Verified", used90, L::warning, {"90% of rated endurance is used."}},
        {"one error", std::nullopt, oneError, L::warning, {"1 media error recorded."}},
        {"three errors", std::nullopt, threeErrors, L::warning, {"3 media errors recorded."}},
        {"failing status", "Failing", spare(4, 10), L::failing,
         {"S.M.A.R.T. reports the drive is failing.", "Spare blocks are below the safe threshold."}},
        {"temperature only", "Not Supported", temperatureOnly, L::verified, {}},
    };
    for (const auto& [name, status, nvme, level, reasons] : cases) {
        EXPECT_EQ(DriveHealthRules::level(status, nvme), level) << name;
        EXPECT_EQ(DriveHealthRules::reasons(status, nvme), reasons) << name;
    }
    EXPECT_EQ(DriveHealthRules::level("Not Supported", std::nullopt), L::notReported);
    EXPECT_EQ(DriveHealthRules::level(std::nullopt, std::nullopt), L::notReported);
    EXPECT_EQ(DriveHealthRules::level("VERIFIED", std::nullopt), L::verified);
    EXPECT_EQ(DriveHealthRules::reasons("About to FAIL", std::nullopt),
              std::vector<std::string>{"S.M.A.R.T. reports the drive is failing."});
}

TEST(DriveHealthFormat, Texts)
{
    const std::pair<std::optional<uint64_t>, const char*> hours[] = {
        {47, "47 h"}, {48, "2 d"}, {60, "3 d"}, {8759, "365 d"}, {9000, "1.0 y"}, {std::nullopt, "—"},
    };
    for (const auto& [input, text] : hours) EXPECT_EQ(DriveHealthFormat::hoursText(input), text) << text;
    EXPECT_EQ(DriveHealthFormat::percentText(7), "7%");
    EXPECT_EQ(DriveHealthFormat::percentText(std::nullopt), "—");
    EXPECT_EQ(DriveHealthFormat::bytesText(512'000'000), "512.0 MB");
}

TEST(DiskutilParser, WholeDisks)
{
    const std::pair<const char*, std::optional<std::string>> macCases[] = {
        {"disk3s2", "disk3"}, {"disk12", "disk12"}, {"disk", std::nullopt}, {"diskX", std::nullopt}, {"sda1", std::nullopt},
    };
    for (const auto& [id, whole] : macCases) EXPECT_EQ(DiskutilParser::wholeDisk(id, onMac), whole) << id;
    const std::pair<const char*, std::optional<std::string>> linuxCases[] = {
        {"nvme0n1p2", "nvme0n1"}, {"nvme0n1", "nvme0n1"}, {"nvme10n2p11", "nvme10n2"}, {"sda1", "sda"}, {"sdab", "sdab"},
        {"vdb3", "vdb"}, {"xvda1", "xvda"}, {"mmcblk0p1", "mmcblk0"}, {"mmcblk0", "mmcblk0"}, {"loop3", "loop3"},
        {"dm-0", "dm-0"}, {"md127p1", "md127"}, {"nvme0n1x", std::nullopt}, {"nvme0", std::nullopt},
        {"mmcblk0p", std::nullopt}, {"sd1", std::nullopt}, {"sda1b", std::nullopt}, {"dm-", std::nullopt},
        {"tmpfs", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [id, whole] : linuxCases) EXPECT_EQ(DiskutilParser::wholeDisk(id, onLinux), whole) << id;
}

TEST(DiskutilParser, NVMeNumbers)
{
    const Dict log{
        {"PERCENTAGE_USED", PlistValue::integer(300)},
        {"AVAILABLE_SPARE", PlistValue::integer(-1)},
        {"AVAILABLE_SPARE_THRESHOLD", PlistValue::real(10.7)},
        {"TEMPERATURE", PlistValue::integer(200)},
        {"DATA_UNITS_READ", PlistValue::integer(3)},
        {"DATA_UNITS_WRITTEN_0", PlistValue::integer(1000)},
        {"DATA_UNITS_WRITTEN_1", PlistValue::integer(2)},
        {"POWER_ON_HOURS_0", PlistValue::real(std::numeric_limits<double>::infinity())},
        {"POWER_CYCLES", PlistValue::string("12")},
        {"MEDIA_ERRORS", PlistValue::integer(INT64_MAX)},
    };
    const NVMeHealth n = DiskutilParser::nvmeHealth(log);
    EXPECT_EQ(n.percentageUsed, 255);
    EXPECT_FALSE(n.availableSpare);
    EXPECT_EQ(n.availableSpareThreshold, 10);
    EXPECT_FALSE(n.temperatureCelsius);
    EXPECT_EQ(n.dataReadBytes, 1'536'000u);
    EXPECT_EQ(n.dataWrittenBytes, UINT64_MAX) << "a high half above 0 saturates";
    EXPECT_FALSE(n.powerOnHours);
    EXPECT_FALSE(n.powerCycles);
    EXPECT_EQ(n.mediaErrors, static_cast<uint64_t>(INT64_MAX));
    EXPECT_EQ(DiskutilParser::nvmeHealth({{"TEMPERATURE", PlistValue::integer(400)}}).temperatureCelsius, std::nullopt);
    EXPECT_TRUE(DiskutilParser::nvmeHealth({}).isEmpty());
    EXPECT_EQ(DiskutilParser::nvmeHealth({{"DATA_UNITS_READ", PlistValue::real(1e18)}}).dataReadBytes, UINT64_MAX)
        << "the byte product saturates";
}

void expectLowSpareLog(const NVMeHealth& n)
{
    EXPECT_EQ(n.availableSpare, 4);
    EXPECT_EQ(n.availableSpareThreshold, 10);
    EXPECT_EQ(n.percentageUsed, 3);
    ASSERT_TRUE(n.temperatureCelsius);
    EXPECT_NEAR(*n.temperatureCelsius, 36.85, 1e-9);
    EXPECT_EQ(n.dataReadBytes, 1'024'000'000u);
    EXPECT_EQ(n.dataWrittenBytes, 512'000'000u);
    EXPECT_EQ(n.powerOnHours, 9000u);
    EXPECT_EQ(n.powerCycles, 812u);
    EXPECT_EQ(n.unsafeShutdowns, 12u);
    EXPECT_EQ(n.mediaErrors, 0u);
}

TEST(DiskutilParser, DiskutilDriveRecord)
{
    const auto dict = DiskutilParser::propertyList(test::readFile(test::fixturePath("system/diskutil-nvme-internal.plist")));
    ASSERT_TRUE(dict);
    const auto drive = DiskutilParser::driveHealth(*dict, onMac);
    ASSERT_TRUE(drive);
    EXPECT_EQ(drive->id, "disk0");
    EXPECT_EQ(drive->model, "APPLE SSD AP1024Z");
    EXPECT_TRUE(drive->isInternal);
    EXPECT_TRUE(drive->isSolidState);
    EXPECT_EQ(drive->busProtocol, "Apple Fabric");
    EXPECT_EQ(drive->smartStatus, "Verified");
    ASSERT_TRUE(drive->nvme);
    expectLowSpareLog(*drive->nvme);
    EXPECT_EQ(drive->level(), L::failing);
    EXPECT_EQ(drive->reasons(), std::vector<std::string>{"Spare blocks are below the safe threshold."});
    EXPECT_EQ(DriveHealthFormat::hoursText(drive->nvme->powerOnHours), "1.0 y");
    EXPECT_FALSE(DiskutilParser::driveHealth(*dict, onLinux)) << "disk0 is no Linux kernel name";

    EXPECT_FALSE(DiskutilParser::propertyList("not a plist"));
    EXPECT_FALSE(DiskutilParser::propertyList(PlistValue::array({}).toXML())) << "the top level must be a dictionary";
    EXPECT_FALSE(DiskutilParser::driveHealth({{"DeviceIdentifier", PlistValue::string("tmpfs")}}, onMac));
    EXPECT_FALSE(DiskutilParser::driveHealth({}, onMac));
}

TEST(DiskutilParser, ModelsAndNames)
{
    const auto drive = DiskutilParser::driveHealth(
        {{"DeviceIdentifier", PlistValue::string("disk4s1")}, {"IORegistryEntryName", PlistValue::string("Ext Media Media")},
         {"SMARTStatus", PlistValue::string("")}},
        onMac);
    ASSERT_TRUE(drive);
    EXPECT_EQ(drive->id, "disk4");
    EXPECT_EQ(drive->model, "Ext");
    EXPECT_FALSE(drive->smartStatus) << "an empty status is absent";
    EXPECT_FALSE(drive->nvme);
    DriveHealth blank;
    blank.model = " \t ";
    blank.isInternal = true;
    EXPECT_EQ(blank.displayName(), "Internal Drive");
    blank.isInternal = false;
    EXPECT_EQ(blank.displayName(), "External Drive");
    blank.model = "  Fast SSD ";
    EXPECT_EQ(blank.displayName(), "Fast SSD");
}

TEST(DiskutilParser, VolumeMappings)
{
    const auto apfs = DiskutilParser::propertyList(test::readFile(test::fixturePath("system/diskutil-apfs-volume.plist")));
    ASSERT_TRUE(apfs);
    EXPECT_EQ(DiskutilParser::volumeMapping(*apfs, onMac), (VolumeDiskMapping{"disk5s1", {"disk3"}, true}));
    EXPECT_EQ(DiskutilParser::volumeMapping({{"DeviceIdentifier", PlistValue::string("disk2s1")},
                                             {"ParentWholeDisk", PlistValue::string("disk2")}},
                                            onMac),
              (VolumeDiskMapping{"disk2s1", {"disk2"}, false}));
    EXPECT_EQ(DiskutilParser::volumeMapping({{"DeviceIdentifier", PlistValue::string("disk7s3")},
                                             {"VirtualOrPhysical", PlistValue::string("Physical")}},
                                            onMac),
              (VolumeDiskMapping{"disk7s3", {"disk7"}, false}));
    EXPECT_EQ(DiskutilParser::volumeMapping({{"DeviceIdentifier", PlistValue::string("server:/share")}}, onMac),
              (VolumeDiskMapping{"server:/share", {}, false}));
    EXPECT_FALSE(DiskutilParser::volumeMapping({}, onMac));
}

class LinuxDiskutil : public testing::Test {
protected:
    std::string lsblk = test::readFile(test::fixturePath("system/lsblk-nvme-luks-lvm-and-usb.json"));
    std::string smartctl = test::readFile(test::fixturePath("system/smartctl-nvme-low-spare.json"));
};

TEST_F(LinuxDiskutil, DrivesFromLsblkAndSmartctl)
{
    EXPECT_EQ(LinuxDiskutilInfo::physicalWholeDisks(lsblk), (std::vector<std::string>{"sda", "nvme0n1"}));

    const auto disk = LinuxDiskutilInfo::info(lsblk, "nvme0n1", smartctl);
    ASSERT_TRUE(disk);
    // The stand-in tool prints it as a property list; the parser reads it back.
    const auto printed = DiskutilParser::propertyList(PlistValue::dictionary(*disk).toXML());
    ASSERT_TRUE(printed);
    const auto drive = DiskutilParser::driveHealth(*printed, onLinux);
    ASSERT_TRUE(drive);
    EXPECT_EQ(drive->id, "nvme0n1");
    EXPECT_EQ(drive->model, "Samsung SSD 980 PRO 1TB");
    EXPECT_EQ(drive->busProtocol, "PCI-Express");
    EXPECT_TRUE(drive->isInternal);
    EXPECT_TRUE(drive->isSolidState);
    EXPECT_EQ(drive->smartStatus, "Verified");
    ASSERT_TRUE(drive->nvme);
    expectLowSpareLog(*drive->nvme);
    EXPECT_EQ(drive->level(), L::failing);
    EXPECT_EQ(drive->reasons(), std::vector<std::string>{"Spare blocks are below the safe threshold."});

    const auto stick = DiskutilParser::driveHealth(*LinuxDiskutilInfo::info(lsblk, "/dev/sda", std::nullopt), onLinux);
    ASSERT_TRUE(stick);
    EXPECT_EQ(stick->displayName(), "Cruzer Blade");
    EXPECT_FALSE(stick->isInternal);
    EXPECT_EQ(stick->busProtocol, "USB");
    EXPECT_EQ(stick->level(), L::notReported);

    // The root of a chroot is no mount point lsblk lists: the device number
    // of the file system holding it finds the partition.
    const auto chrootRoot = LinuxDiskutilInfo::info(lsblk, "/srv/build-root", std::nullopt, "8:1");
    ASSERT_TRUE(chrootRoot);
    EXPECT_EQ(DiskutilParser::volumeMapping(*chrootRoot, onLinux), (VolumeDiskMapping{"sda1", {"sda"}, false}));
    EXPECT_FALSE(LinuxDiskutilInfo::info(lsblk, "/srv/build-root", std::nullopt, "0:42")) << "a device lsblk doesn't list";

    EXPECT_FALSE(LinuxDiskutilInfo::info(lsblk, "sdz", std::nullopt));
    EXPECT_FALSE(LinuxDiskutilInfo::info("{not json", "sda", std::nullopt));
    EXPECT_TRUE(LinuxDiskutilInfo::physicalWholeDisks("[]").empty());
}

TEST_F(LinuxDiskutil, SmartctlVariants)
{
    const auto status = [](const std::string& json) {
        Dict d;
        LinuxDiskutilInfo::addSmartctl(d, json);
        return d;
    };
    EXPECT_EQ(status(R"({"smart_status":{"passed":false}})").at("SMARTStatus"), PlistValue::string("Failing"));
    EXPECT_EQ(status(R"({"device":{}})").at("SMARTStatus"), PlistValue::string("Not Supported"));
    EXPECT_EQ(status("garbage").at("SMARTStatus"), PlistValue::string("Not Supported"));
    const Dict wide = status(R"({"nvme_smart_health_information_log":{"data_units_written":1e30,"media_errors":-1,
                                 "power_on_hours":18446744073709551615}})");
    const auto n = DiskutilParser::nvmeHealth(*wide.at("SMARTDeviceSpecificKeysMayVaryNotGuaranteed").asDictionary());
    EXPECT_EQ(n.dataWrittenBytes, UINT64_MAX) << "a counter beyond 64 bits saturates";
    EXPECT_FALSE(n.mediaErrors);
    EXPECT_EQ(n.powerOnHours, UINT64_MAX);
    EXPECT_EQ(DriveHealthRules::level("Failing", std::nullopt), L::failing);
}

TEST_F(LinuxDiskutil, VolumesMapToTheirDrives)
{
    const auto mapping = [&](std::string_view device) {
        const auto info = LinuxDiskutilInfo::info(lsblk, device, std::nullopt);
        return info ? DiskutilParser::volumeMapping(*info, onLinux) : std::nullopt;
    };
    EXPECT_EQ(mapping("/"), (VolumeDiskMapping{"dm-1", {"nvme0n1"}, true})) << "LVM on LUKS on an NVMe partition";
    EXPECT_EQ(mapping("/boot/efi"), (VolumeDiskMapping{"nvme0n1p1", {"nvme0n1"}, false}));
    EXPECT_EQ(mapping("/media/me/STICK"), (VolumeDiskMapping{"sda1", {"sda"}, false}));
    EXPECT_EQ(mapping("/dev/mapper/vg-root"), mapping("/"));
    EXPECT_EQ(mapping("/snap/core22/1033"), (VolumeDiskMapping{"loop0", {"loop0"}, true}));
}

}  // namespace
}  // namespace zentrol

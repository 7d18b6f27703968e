#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/common/PlistValue.h"
#include "core/system/DriveHealth.h"

namespace zentrol {

// The disk utility's property lists ("diskutil info -plist") as drive
// records and volume-to-drive mappings.
struct DiskutilParser {
    // How device identifiers name their whole disk.
    struct Profile {
        std::optional<std::string> (*wholeDisk)(std::string_view identifier);
        // disk3s2 → disk3
        static Profile macOSProfile();
        // Kernel names: nvme0n1p2 → nvme0n1, sda1 → sda, mmcblk0p1 → mmcblk0, dm-0 → dm-0
        static Profile linuxProfile();
    };

    static std::optional<PlistValue::Dictionary> propertyList(std::string_view bytes);
    static std::optional<std::string> wholeDisk(std::string_view identifier, const Profile& profile = Profile::linuxProfile());
    static std::optional<VolumeDiskMapping> volumeMapping(const PlistValue::Dictionary& volume,
                                                          const Profile& profile = Profile::linuxProfile());
    static std::optional<DriveHealth> driveHealth(const PlistValue::Dictionary& disk,
                                                  const Profile& profile = Profile::linuxProfile());
    static NVMeHealth nvmeHealth(const PlistValue::Dictionary& log);
};

}  // namespace zentrol

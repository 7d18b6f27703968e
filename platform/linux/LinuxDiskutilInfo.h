#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/PlistValue.h"

namespace zentrol {

// What "diskutil info -plist" prints, built from Linux's own reports: the
// JSON of "lsblk -J -b -O" and, for a whole disk, of "smartctl -j -a".
// Identifiers are kernel names (nvme0n1, sda2, dm-0).
struct LinuxDiskutilInfo {
    // The dictionary of a device given by kernel name, /dev path or mount
    // point; nothing when lsblk's output is unreadable or lacks the device.
    // A folder that lsblk lists as no mount point (the root of a chroot) is
    // found by the device number ("maj:min") of the file system holding it.
    // Devices built on others (LVM, dm-crypt, RAID, loop) are virtual and
    // list the partitions beneath them as their physical stores.
    static std::optional<PlistValue::Dictionary> info(std::string_view lsblkJSON, std::string_view device,
                                                      std::optional<std::string_view> smartctlJSON,
                                                      std::string_view deviceNumber = {});

    // Kernel names of the physical whole disks, in lsblk's order.
    static std::vector<std::string> physicalWholeDisks(std::string_view lsblkJSON);

    // The S.M.A.R.T. status and NVMe log keys of smartctl's JSON, added to
    // a disk's dictionary. Without a status smartctl could read, the status
    // is "Not Supported".
    static void addSmartctl(PlistValue::Dictionary& disk, std::string_view smartctlJSON);
};

}  // namespace zentrol

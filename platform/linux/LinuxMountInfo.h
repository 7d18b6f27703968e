#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/system/VolumeInfo.h"

namespace zentrol {

// /proc/self/mountinfo, and the volume a block-backed mount becomes once the
// caller has asked statvfs for its capacity.
struct LinuxMountInfo {
    struct Mount {
        std::string device;  // major:minor
        std::string root;    // the folder of the file system mounted here
        std::string mountPoint;
        std::string fileSystem;
        std::string source;  // /dev/nvme0n1p2, tmpfs, …
        friend bool operator==(const Mount&, const Mount&) = default;
    };

    struct DeviceFacts {
        std::optional<std::string> label;
        bool isInternal = true;
        bool isRemovable = false;
        bool isEjectable = false;
    };

    // Malformed lines are skipped.
    static std::vector<Mount> parse(std::string_view mountinfo);

    // Mounts of block devices, one per device: the one at "/" when the device
    // is mounted there, else the first. Read-only images (squashfs, erofs),
    // as snaps mount them, are no volumes a user manages.
    static std::vector<Mount> volumeMounts(const std::vector<Mount>& mounts);

    // The file system that holds "/", as mounted there: the mount at "/",
    // else one of `root`'s device (where "/" is a folder inside a bigger
    // mount whose own mount point lies outside this process's root, as in a
    // chroot or a build root, mountinfo lists no mount at "/"), else `root`
    // itself, made of what stat and statfs say of "/".
    static Mount startupMount(const std::vector<Mount>& mounts, const Mount& root);
    // "/" as stat and statfs see it, its device node named as the kernel
    // names it under `sysRoot`, for a root that mountinfo lists no mount of.
    static Mount rootAsStatSeesIt(const std::string& sysRoot);
    // statfs's file system type, by name; empty for one not known here.
    static std::string fileSystemName(int64_t magic);

    // statvfs figures in bytes; nothing without a positive capacity.
    static std::optional<VolumeInfo> volume(const Mount& mount, uint64_t totalBytes, uint64_t availableBytes,
                                            const DeviceFacts& facts);
};

}  // namespace zentrol

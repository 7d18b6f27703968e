#pragma once

#include <optional>
#include <string>

#include "core/common/Expected.h"
#include "platform/linux/LinuxMountInfo.h"

namespace zentrol {

// Ejecting a volume through UDisks2 on the system bus: unmount its file
// system, then power off its drive when the drive can be powered off.
struct UDisksEject {
    static constexpr uint64_t timeoutMicroseconds = 30'000'000;

    // The block device's object path for a kernel name ("sdb1" →
    // /org/freedesktop/UDisks2/block_devices/sdb1), bus-escaped.
    static std::string blockObjectPath(const std::string& kernelName);
    // The kernel name of the device mounted at `path`, from a mountinfo text.
    // "/" where no mount is listed there (the root of a chroot, a folder of a
    // file system mounted outside it) is the device of the file system that
    // holds it, as `root` (what stat says of "/") names it, as the startup
    // volume is found.
    static std::optional<std::string> deviceAt(const std::string& path, const std::string& mountinfo,
                                               const std::optional<LinuxMountInfo::Mount>& root = std::nullopt);

    static Expected<void, std::string> eject(const std::string& path);
    static Expected<void, std::string> eject(const std::string& path, const std::string& mountinfo,
                                             const std::optional<std::string>& busAddress,
                                             const std::optional<LinuxMountInfo::Mount>& root = std::nullopt);
};

}  // namespace zentrol

#pragma once

#include <optional>
#include <string>

#include "core/common/Expected.h"

namespace zentrol {

// Ejecting a volume through UDisks2 on the system bus: unmount its file
// system, then power off its drive when the drive can be powered off.
struct UDisksEject {
    static constexpr uint64_t timeoutMicroseconds = 30'000'000;

    // The block device's object path for a kernel name ("sdb1" →
    // /org/freedesktop/UDisks2/block_devices/sdb1), bus-escaped.
    static std::string blockObjectPath(const std::string& kernelName);
    // The kernel name of the device mounted at `path`, from a mountinfo text.
    static std::optional<std::string> deviceAt(const std::string& path, const std::string& mountinfo);

    static Expected<void, std::string> eject(const std::string& path);
    static Expected<void, std::string> eject(const std::string& path, const std::string& mountinfo,
                                             const std::optional<std::string>& busAddress);
};

}  // namespace zentrol

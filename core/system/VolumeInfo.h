#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zentrol {

// One mounted volume. Available and purgeable-free bytes never exceed the total.
struct VolumeInfo {
    std::string path;
    std::string name;
    std::string fileSystem;
    uint64_t totalBytes = 0;
    uint64_t availableBytes = 0;  // counts purgeable space as available
    std::optional<uint64_t> freeWithoutPurgeableBytes;
    bool isLocal = true;
    bool isInternal = false;
    bool isRemovable = false;
    bool isEjectable = false;
    bool isRoot = false;

    VolumeInfo() = default;
    VolumeInfo(std::string path, std::string name, std::string fileSystem, uint64_t totalBytes, uint64_t availableBytes,
               std::optional<uint64_t> freeWithoutPurgeableBytes, bool isLocal, bool isInternal, bool isRemovable,
               bool isEjectable, bool isRoot);

    const std::string& id() const { return path; }
    uint64_t usedBytes() const { return totalBytes - availableBytes; }
    uint64_t purgeableBytes() const;
    double freeFraction() const;
    // Used, purgeable and free shares of the capacity bar.
    std::array<double, 3> capacitySegments() const;
    bool isExternal() const;
    // "12.3 GB free"
    std::string freeText() const;

    friend bool operator==(const VolumeInfo&, const VolumeInfo&) = default;
};

// Volume and drive sizes: multiples of 1000 and always ".", whatever the
// user's number style.
struct VolumeFormat {
    static std::string bytes(std::optional<uint64_t> count);
};

}  // namespace zentrol

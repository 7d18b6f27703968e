#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/common/Date.h"
#include "core/common/StatusLevel.h"
#include "core/system/VolumeInfo.h"

namespace zentrol {

// Which volumes are listed, in which order, and which is the startup volume.
struct VolumeList {
    // Volumes with a capacity, local ones unless asked for all, the first of
    // each path; root first, then internal, then by name.
    static std::vector<VolumeInfo> listed(const std::vector<VolumeInfo>& volumes, bool includeNonLocal);
    static std::optional<VolumeInfo> startupVolume(const std::vector<VolumeInfo>& volumes);
    // Ignores case and compares runs of digits by value ("Disk 2" < "Disk 10").
    static int compareNames(std::string_view a, std::string_view b);
};

struct VolumeRefresh {
    static constexpr double minimumInterval = 30;
    // Also due when the clock went back.
    static bool isDue(std::optional<Date> lastRefresh, Date now);
};

struct FreeSpaceStatus {
    static constexpr uint64_t criticalFreeBytes = 5'000'000'000;
    static constexpr uint64_t warningFreeBytes = 15'000'000'000;
    static StatusLevel level(const std::optional<VolumeInfo>& volume);
};

}  // namespace zentrol

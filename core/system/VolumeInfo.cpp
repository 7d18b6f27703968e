#include "core/system/VolumeInfo.h"

#include <algorithm>

#include "core/common/Numeric.h"

namespace zentrol {

VolumeInfo::VolumeInfo(std::string path_, std::string name_, std::string fileSystem_, uint64_t totalBytes_,
                       uint64_t availableBytes_, std::optional<uint64_t> freeWithoutPurgeableBytes_, bool isLocal_,
                       bool isInternal_, bool isRemovable_, bool isEjectable_, bool isRoot_)
    : path(std::move(path_)), name(std::move(name_)), fileSystem(std::move(fileSystem_)), totalBytes(totalBytes_),
      availableBytes(std::min(availableBytes_, totalBytes_)),
      freeWithoutPurgeableBytes(freeWithoutPurgeableBytes_
                                    ? std::optional<uint64_t>(std::min(*freeWithoutPurgeableBytes_, totalBytes_))
                                    : std::nullopt),
      isLocal(isLocal_), isInternal(isInternal_), isRemovable(isRemovable_), isEjectable(isEjectable_), isRoot(isRoot_)
{
}

uint64_t VolumeInfo::purgeableBytes() const
{
    if (!freeWithoutPurgeableBytes || *freeWithoutPurgeableBytes > availableBytes) return 0;
    return availableBytes - *freeWithoutPurgeableBytes;
}

double VolumeInfo::freeFraction() const
{
    if (totalBytes == 0) return 0;
    return static_cast<double>(availableBytes) / static_cast<double>(totalBytes);
}

std::array<double, 3> VolumeInfo::capacitySegments() const
{
    if (totalBytes == 0) return {0, 0, 0};
    const double total = static_cast<double>(totalBytes);
    const double free = static_cast<double>(availableBytes) / total;
    const double purgeable = static_cast<double>(purgeableBytes()) / total;
    return {std::max(1 - free, 0.0), purgeable, std::max(free - purgeable, 0.0)};
}

bool VolumeInfo::isExternal() const
{
    if (isRoot) return false;
    if (isEjectable || isRemovable) return true;
    return !isInternal;
}

std::string VolumeInfo::freeText() const { return VolumeFormat::bytes(availableBytes) + " free"; }

std::string VolumeFormat::bytes(std::optional<uint64_t> count)
{
    if (!count) return "—";
    const uint64_t n = *count;
    const double v = static_cast<double>(n);
    if (n <= 999) return std::to_string(n) + " B";
    if (n <= 999'999) return Numeric::fixed(v / 1e3, 0) + " KB";
    if (n <= 999'999'999) return Numeric::fixed(v / 1e6, 1) + " MB";
    if (n <= 999'999'999'999ULL) return Numeric::fixed(v / 1e9, 1) + " GB";
    return Numeric::fixed(v / 1e12, 2) + " TB";
}

}  // namespace zentrol

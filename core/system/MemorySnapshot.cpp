#include "core/system/MemorySnapshot.h"

#include <algorithm>

namespace zentrol {

uint64_t MemorySnapshot::usedBytes() const
{
    return std::min(appBytes() + wiredBytes() + compressedBytes(), totalBytes);
}

double MemorySnapshot::usedFraction() const
{
    if (totalBytes == 0) return 0;
    return static_cast<double>(usedBytes()) / static_cast<double>(totalBytes);
}

}  // namespace zentrol

#pragma once

#include <cstdint>

namespace zentrol {

// One reading of the machine's memory: page size, physical memory and the
// kernel's page counts, with the byte figures every view shows.
struct MemorySnapshot {
    uint64_t pageSize = 0;
    uint64_t totalBytes = 0;
    uint64_t free = 0;
    uint64_t active = 0;
    uint64_t inactive = 0;
    uint64_t wired = 0;
    uint64_t compressed = 0;  // pages the compressor occupies
    uint64_t purgeable = 0;
    uint64_t speculative = 0;
    uint64_t internalPages = 0;
    uint64_t externalPages = 0;

    uint64_t appBytes() const { return pageSize * (internalPages > purgeable ? internalPages - purgeable : 0); }
    uint64_t wiredBytes() const { return pageSize * wired; }
    uint64_t compressedBytes() const { return pageSize * compressed; }
    uint64_t cachedBytes() const { return pageSize * (externalPages + purgeable); }
    // Free, inactive, speculative and cached pages do not count as used.
    uint64_t usedBytes() const;
    double usedFraction() const;

    friend bool operator==(const MemorySnapshot&, const MemorySnapshot&) = default;
};

}  // namespace zentrol

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/process/BrowserCatalog.h"
#include "core/process/ProcessRow.h"

namespace zentrol {

// The processes of one role within a browser, with their summed readings.
struct BrowserSlice {
    BrowserRole role = BrowserRole::other;
    int processCount = 0;
    std::optional<double> cpuPercent;     // absent when none has a reading
    std::optional<uint64_t> memoryBytes;  // footprint, else resident; absent when none has either
    std::vector<int32_t> pids;            // largest memory first

    BrowserRole id() const { return role; }
    friend bool operator==(const BrowserSlice&, const BrowserSlice&) = default;
};

// Where a browser's CPU and memory go: one slice per role that has processes.
struct BrowserBreakdown {
    BrowserFamily family = BrowserFamily::chromium;
    std::vector<BrowserSlice> slices;

    // `arguments` holds the command line of each member pid that has one.
    static BrowserBreakdown build(BrowserFamily family, const std::vector<ProcessRow>& members,
                                  const PidMap<std::vector<std::string>>& arguments);

    uint64_t totalMemoryBytes() const;
    // The slice's share of the total memory; 0 without memory or total.
    double memoryShare(const BrowserSlice& slice) const;

    friend bool operator==(const BrowserBreakdown&, const BrowserBreakdown&) = default;
};

}  // namespace zentrol

#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/network/ConnectionTracker.h"
#include "core/network/TrafficLedger.h"

namespace zentrol {

// One remote site of the per-host table: a registrable domain, or an
// address without a host name.
struct HostTrafficRow {
    struct App {
        std::string name;
        int32_t pid = 0;  // the pid it was first entered with
        uint64_t bytes = 0;  // in the range; 0 for an app only connected now
        friend bool operator==(const App&, const App&) = default;
    };

    std::string id;  // the site key
    std::vector<std::string> hostnames;  // ascending
    std::vector<std::string> addresses;  // ascending
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;
    double inPerSec = 0;
    double outPerSec = 0;
    int64_t connectionCount = 0;
    std::vector<App> apps;  // most bytes first, then by name

    uint64_t totalBytes() const { return bytesIn + bytesOut; }
    friend bool operator==(const HostTrafficRow&, const HostTrafficRow&) = default;
};

// The network section's per-host table.
struct HostTrafficIndex {
    using AppName = std::function<std::string(int32_t pid, const std::string& processName)>;

    // Sorted by total bytes, then connections (both descending), then id.
    static std::vector<HostTrafficRow> build(const std::vector<TrackedConnection>& connections,
                                             const TrafficLedger::Totals& totals,
                                             const std::unordered_map<std::string, std::string>& hostnames,
                                             const AppName& appName);
    static std::vector<HostTrafficRow> filter(const std::vector<HostTrafficRow>& rows, std::string_view query);
};

}  // namespace zentrol

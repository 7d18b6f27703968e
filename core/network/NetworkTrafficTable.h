#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/common/EnumRaw.h"
#include "core/network/ConnectionTracker.h"
#include "core/network/TrafficLedger.h"
#include "core/process/ProcessRow.h"

namespace zentrol {

// One row of the per-app traffic table: a process, or an app with one child
// row per process.
struct NetworkTrafficRow {
    int32_t id = 0;  // the pid, or the app group's (negative) id
    std::string name;
    std::optional<std::string> detail;  // executable path, or the bundle path of a group
    bool isGroup = false;
    std::vector<int32_t> pids;
    std::vector<NetworkTrafficRow> children;
    double inPerSec = 0;
    double outPerSec = 0;
    uint64_t rangeIn = 0;
    uint64_t rangeOut = 0;
    int64_t connectionCount = 0;  // with a real remote peer
    int64_t listeningCount = 0;   // without one
    std::optional<std::string> topRemote;

    double totalPerSec() const { return inPerSec + outPerSec; }
    uint64_t rangeTotal() const { return rangeIn + rangeOut; }

    friend bool operator==(const NetworkTrafficRow&, const NetworkTrafficRow&) = default;
};

enum class NetworkTrafficSortKey { name, download, upload, totalIn, totalOut, total, connections };

constexpr std::string_view rawValue(NetworkTrafficSortKey k)
{
    switch (k) {
    case NetworkTrafficSortKey::name: return "name";
    case NetworkTrafficSortKey::download: return "download";
    case NetworkTrafficSortKey::upload: return "upload";
    case NetworkTrafficSortKey::totalIn: return "totalIn";
    case NetworkTrafficSortKey::totalOut: return "totalOut";
    case NetworkTrafficSortKey::total: return "total";
    case NetworkTrafficSortKey::connections: return "connections";
    }
    return "name";
}

template <>
struct EnumCases<NetworkTrafficSortKey> {
    static constexpr std::array all{NetworkTrafficSortKey::name,     NetworkTrafficSortKey::download,
                                    NetworkTrafficSortKey::upload,   NetworkTrafficSortKey::totalIn,
                                    NetworkTrafficSortKey::totalOut, NetworkTrafficSortKey::total,
                                    NetworkTrafficSortKey::connections};
};

std::string_view title(NetworkTrafficSortKey k);

// The network section's per-app table: built from the tracked connections,
// the ledger totals of the chosen range and the process list.
struct NetworkTrafficTable {
    // Unsorted: app groups with more than one active member as group rows,
    // then every other process with traffic.
    static std::vector<NetworkTrafficRow> build(const std::vector<TrackedConnection>& connections,
                                                const TrafficLedger::Totals& totals, const std::vector<ProcessRow>& rows);
    // Rows whose name, path, pid, top remote or remote addresses and host
    // names match the query; a group keeps only its matching children
    // unless its own name or path matches.
    static std::vector<NetworkTrafficRow> filter(const std::vector<NetworkTrafficRow>& rows, std::string_view query,
                                                 const std::vector<TrackedConnection>& connections,
                                                 const std::unordered_map<std::string, std::string>& hostnames);
    // By the key, ties to the smaller id; children sorted the same way.
    static std::vector<NetworkTrafficRow> sorted(std::vector<NetworkTrafficRow> rows, NetworkTrafficSortKey key,
                                                 bool ascending);

    // The key with the largest value, ties to the key first in text order.
    template <class Map>
    static std::optional<std::string> largestEntry(const Map& map)
    {
        const typename Map::value_type* best = nullptr;
        for (const auto& entry : map)
            if (!best || entry.second > best->second || (entry.second == best->second && entry.first < best->first))
                best = &entry;
        return best ? std::optional<std::string>(best->first) : std::nullopt;
    }
};

}  // namespace zentrol

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zentrol {

// The cumulative traffic of one process as nettop reports it.
struct ProcessNetworkCounters {
    int32_t pid = 0;  // never negative
    std::string name;  // never empty
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;

    friend bool operator==(const ProcessNetworkCounters&, const ProcessNetworkCounters&) = default;
};

// nettop's per-process CSV (`-P`) into counters per process.
struct NettopParser {
    // One sample of per-process totals, numeric, input and output bytes only.
    static const std::vector<std::string>& arguments();

    // At most one record per pid, in the order of each pid's first row; rows
    // of one pid are added up (wrapping at 2^64). Never fails.
    static std::vector<ProcessNetworkCounters> parse(std::string_view text);

    // "name.pid", split at the last ".": "net.demo.Agent.812" → ("net.demo.Agent", 812).
    // None for an empty name or a pid that is not a non-negative 32-bit number.
    static std::optional<std::pair<std::string, int32_t>> processNameAndPID(std::string_view field);
};

}  // namespace zentrol

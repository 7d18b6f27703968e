#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/network/docker/DockerContainer.h"

namespace zentrol {

// One container's statistics counters as the engine gave them.
struct DockerRawStats {
    std::optional<uint64_t> cpuTotal;
    std::optional<uint64_t> systemTotal;
    int64_t onlineCPUs = 0;
    std::optional<uint64_t> preCPUTotal;
    std::optional<uint64_t> preSystemTotal;
    std::optional<uint64_t> memoryUsed;  // without the inactive file cache
    std::optional<uint64_t> memoryLimit;  // never 0

    friend bool operator==(const DockerRawStats&, const DockerRawStats&) = default;
};

// Reads the Engine API's JSON bodies. Never fails loudly: what it cannot use
// is skipped or takes a fall-back.
struct DockerParser {
    struct CPUCounters {
        uint64_t total = 0;
        uint64_t system = 0;
        uint64_t onlineCPUs = 0;
    };

    // None unless the body is a JSON array made only of objects.
    static std::optional<std::vector<DockerContainer>> containers(std::string_view body);
    static std::optional<DockerContainer> container(const nlohmann::json& object);
    static std::optional<DockerPort> port(const nlohmann::json& object);
    // None unless the body is a JSON object.
    static std::optional<DockerRawStats> stats(std::string_view body);
    static std::optional<CPUCounters> cpuCounters(std::string_view key, const nlohmann::json& statsObject);

    static std::optional<double> doubleValue(const nlohmann::json* value);
    // Finite, non-negative numbers below 2^64, cut toward zero.
    static std::optional<uint64_t> uint64Value(const nlohmann::json* value);
};

}  // namespace zentrol

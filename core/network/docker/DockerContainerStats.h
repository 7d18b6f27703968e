#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/network/docker/DockerParser.h"

namespace zentrol {

// What the Docker views show of one container's statistics.
struct DockerContainerStats {
    std::optional<double> cpuPercent;  // of one CPU: two busy CPUs show 200
    std::optional<uint64_t> memoryUsed;
    std::optional<uint64_t> memoryLimit;

    // Used over limit, at most 1.
    std::optional<double> memoryFraction() const;

    friend bool operator==(const DockerContainerStats&, const DockerContainerStats&) = default;
};

// Turns cumulative CPU counters into a percentage, from the engine's own
// previous reading or else from the one remembered for the container.
class DockerCPUCalculator {
public:
    DockerContainerStats stats(const std::string& id, const DockerRawStats& raw);
    void prune(const std::unordered_set<std::string>& keeping);

    size_t rememberedCount() const { return previous_.size(); }

private:
    struct Counters {
        uint64_t total = 0;
        uint64_t system = 0;
    };
    std::unordered_map<std::string, Counters> previous_;
};

}  // namespace zentrol

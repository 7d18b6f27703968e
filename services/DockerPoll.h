#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/network/docker/DockerAPI.h"
#include "core/network/docker/DockerContainer.h"
#include "core/network/docker/DockerContainerStats.h"
#include "core/network/docker/DockerParser.h"
#include "core/network/docker/DockerSocket.h"

namespace zentrol {

// Whether the container engine could be reached at the last poll.
struct DockerAvailability {
    enum class Kind { notRunning, running, failed, unknown, noSocket };
    Kind kind = Kind::unknown;
    std::optional<DockerSocketCandidate> candidate;  // for notRunning, running, failed
    std::string sentence;                            // for failed

    static DockerAvailability unknown() { return {}; }
    static DockerAvailability noSocket() { return {Kind::noSocket, std::nullopt, {}}; }
    static DockerAvailability notRunning(DockerSocketCandidate c) { return {Kind::notRunning, std::move(c), {}}; }
    static DockerAvailability running(DockerSocketCandidate c) { return {Kind::running, std::move(c), {}}; }
    static DockerAvailability failed(DockerSocketCandidate c, std::string s)
    {
        return {Kind::failed, std::move(c), std::move(s)};
    }
    // The engine was found: a socket is known, whatever it answered.
    bool hasEngine() const { return candidate.has_value(); }

    friend bool operator==(const DockerAvailability&, const DockerAvailability&) = default;
};

// What one poll read; containers absent means keep the shown list.
struct DockerPollResult {
    DockerAvailability availability;
    std::optional<std::vector<DockerContainer>> containers;
    std::map<std::string, DockerRawStats> stats;
};

struct DockerPoll {
    static constexpr int maxStats = 40;
    static constexpr double listTimeout = 4;
    static constexpr double statsTimeout = 3;

    // Reads the engine at `candidate` (none: no socket). Blocking.
    static DockerPollResult run(const std::optional<DockerSocketCandidate>& candidate, int maxStats);
    // The sentence of a failed action, none on success. Blocking.
    static std::optional<std::string> perform(const std::string& socketPath, const std::string& containerID,
                                              DockerContainerAction action);
};

// The engine's state as the views show it, merged poll by poll. Qt-free so
// the merge rules are tested without a window.
class DockerMonitorModel {
public:
    const DockerAvailability& availability() const { return availability_; }
    const std::vector<DockerContainer>& containers() const { return containers_; }
    const std::map<std::string, DockerContainerStats>& stats() const { return stats_; }

    // Returns whether anything shown changed.
    bool apply(const DockerPollResult& result, bool includeStats);

private:
    DockerAvailability availability_;
    std::vector<DockerContainer> containers_;
    std::map<std::string, DockerContainerStats> stats_;
    DockerCPUCalculator calculator_;
};

}  // namespace zentrol

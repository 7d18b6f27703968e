#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Date.h"
#include "core/common/EnumRaw.h"

namespace zentrol {

enum class DockerContainerState { running, paused, restarting, exited, created, dead, removing, unknown };

constexpr std::string_view rawValue(DockerContainerState s)
{
    switch (s) {
    case DockerContainerState::running: return "running";
    case DockerContainerState::paused: return "paused";
    case DockerContainerState::restarting: return "restarting";
    case DockerContainerState::exited: return "exited";
    case DockerContainerState::created: return "created";
    case DockerContainerState::dead: return "dead";
    case DockerContainerState::removing: return "removing";
    case DockerContainerState::unknown: return "unknown";
    }
    return "unknown";
}

template <>
struct EnumCases<DockerContainerState> {
    static constexpr std::array all{DockerContainerState::running,  DockerContainerState::paused,
                                    DockerContainerState::restarting, DockerContainerState::exited,
                                    DockerContainerState::created,  DockerContainerState::dead,
                                    DockerContainerState::removing, DockerContainerState::unknown};
};

constexpr bool isRunningOrRestarting(DockerContainerState s)
{
    return s == DockerContainerState::running || s == DockerContainerState::restarting;
}

enum class DockerHealth { healthy, unhealthy, starting };

constexpr std::string_view rawValue(DockerHealth h)
{
    switch (h) {
    case DockerHealth::healthy: return "healthy";
    case DockerHealth::unhealthy: return "unhealthy";
    case DockerHealth::starting: return "starting";
    }
    return "healthy";
}

template <>
struct EnumCases<DockerHealth> {
    static constexpr std::array all{DockerHealth::healthy, DockerHealth::unhealthy, DockerHealth::starting};
};

struct DockerPort {
    uint16_t privatePort = 0;
    std::optional<uint16_t> publicPort;
    std::string proto;
    std::optional<std::string> ip;

    // "5432/tcp", ":8080", ":8080 → 80"
    std::string label() const;

    friend bool operator==(const DockerPort&, const DockerPort&) = default;
};

// One container as the engine lists it.
struct DockerContainer {
    std::string id;
    std::string name;
    std::string image;
    DockerContainerState state = DockerContainerState::unknown;
    std::string status;
    std::optional<Date> created;
    std::vector<DockerPort> ports;
    std::optional<std::string> composeProject;
    std::optional<std::string> composeService;

    std::string shortID() const;
    std::string displayName() const;
    std::string shortImage() const;
    std::optional<DockerHealth> health() const;
    std::string statusText() const;
    // Published ports once each, without addresses, by host port then protocol.
    std::vector<DockerPort> publishedPorts() const;

    friend bool operator==(const DockerContainer&, const DockerContainer&) = default;
};

}  // namespace zentrol

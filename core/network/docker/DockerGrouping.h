#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/network/docker/DockerContainer.h"

namespace zentrol {

// One Compose project's containers, or those without a project.
struct DockerProject {
    std::optional<std::string> name;
    std::vector<DockerContainer> containers;

    // The name, or U+001F "standalone" for the group without one.
    std::string id() const;
    std::string title() const;  // the name, or "Standalone"
    int64_t runningCount() const;

    friend bool operator==(const DockerProject&, const DockerProject&) = default;
};

struct DockerGrouping {
    // Projects by name (file-browser order), then the standalone group; in
    // each, running containers first, then by display name.
    static std::vector<DockerProject> projects(const std::vector<DockerContainer>& containers);
    // The first running or restarting container that publishes the host port.
    static std::optional<DockerContainer> container(uint16_t publishing, const std::vector<DockerContainer>& in);
};

}  // namespace zentrol

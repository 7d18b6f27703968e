#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/EnumRaw.h"
#include "core/common/Expected.h"

namespace zentrol {

enum class DockerContainerAction { start, stop, restart };

constexpr std::string_view rawValue(DockerContainerAction a)
{
    switch (a) {
    case DockerContainerAction::start: return "start";
    case DockerContainerAction::stop: return "stop";
    case DockerContainerAction::restart: return "restart";
    }
    return "start";
}

template <>
struct EnumCases<DockerContainerAction> {
    static constexpr std::array all{DockerContainerAction::start, DockerContainerAction::stop,
                                    DockerContainerAction::restart};
};

constexpr std::string_view title(DockerContainerAction a)
{
    switch (a) {
    case DockerContainerAction::start: return "Start";
    case DockerContainerAction::stop: return "Stop";
    case DockerContainerAction::restart: return "Restart";
    }
    return "Start";
}

// The Engine API requests we make, and how their answers are judged.
struct DockerAPI {
    static constexpr std::string_view containersPath = "/containers/json?all=1";

    // 12 to 64 lower-case ASCII hexadecimal digits: nothing that could
    // change the request line.
    static bool isValidContainerID(std::string_view id);
    static std::optional<std::string> statsPath(std::string_view containerID);
    static std::optional<std::string> actionPath(std::string_view containerID, DockerContainerAction action);
    static bool isSuccess(int64_t status);
    // Fails with the engine's own message or "Docker answered N.".
    static Expected<void, std::string> checkStatus(int64_t status, std::string_view body);
};

}  // namespace zentrol

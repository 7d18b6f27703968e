#include "core/network/docker/DockerAPI.h"

#include <nlohmann/json.hpp>

namespace zentrol {

bool DockerAPI::isValidContainerID(std::string_view id)
{
    if (id.size() < 12 || id.size() > 64) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::optional<std::string> DockerAPI::statsPath(std::string_view containerID)
{
    if (!isValidContainerID(containerID)) return std::nullopt;
    return "/containers/" + std::string(containerID) + "/stats?stream=false&one-shot=true";
}

std::optional<std::string> DockerAPI::actionPath(std::string_view containerID, DockerContainerAction action)
{
    if (!isValidContainerID(containerID)) return std::nullopt;
    std::string_view suffix;
    switch (action) {
    case DockerContainerAction::start: suffix = "/start"; break;
    case DockerContainerAction::stop: suffix = "/stop?t=10"; break;
    case DockerContainerAction::restart: suffix = "/restart?t=10"; break;
    }
    return "/containers/" + std::string(containerID) + std::string(suffix);
}

bool DockerAPI::isSuccess(int64_t status) { return (status >= 200 && status <= 299) || status == 304; }

Expected<void, std::string> DockerAPI::checkStatus(int64_t status, std::string_view body)
{
    if (isSuccess(status)) return {};
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_object()) {
        const auto it = json.find("message");
        if (it != json.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
            return Unexpected{it->get<std::string>()};
    }
    return Unexpected{"Docker answered " + std::to_string(status) + "."};
}

}  // namespace zentrol

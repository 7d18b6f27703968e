#include "core/traffic/FlowState.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace zentrol {

std::string FlowState::title() const
{
    switch (kind) {
    case Kind::sending: return "Sending";
    case Kind::waiting: return "Waiting";
    case Kind::receiving: return "Receiving";
    case Kind::completed: return "Completed";
    case Kind::pausedRequest: return "Paused (request)";
    case Kind::pausedResponse: return "Paused (response)";
    case Kind::failed: return "Failed: " + message;
    case Kind::tunnelled: return "Tunnel (not decrypted)";
    }
    return {};
}

nlohmann::json FlowState::toJSON() const
{
    nlohmann::json payload = nlohmann::json::object();
    if (kind == Kind::failed) payload["_0"] = message;
    return {{std::string(caseName(kind)), std::move(payload)}};
}

Expected<FlowState, std::string> FlowState::fromJSON(const nlohmann::json& json)
{
    const std::string wrongKeys = "Invalid number of keys found, expected one.";
    if (!json.is_object()) return Unexpected{std::string("Expected an object for a flow state.")};
    std::optional<Kind> found;
    const nlohmann::json* payload = nullptr;
    for (size_t i = 0; i < 8; ++i) {
        const auto kind = static_cast<Kind>(i);
        const auto it = json.find(caseName(kind));
        if (it == json.end()) continue;
        if (found) return Unexpected{wrongKeys};
        found = kind;
        payload = &*it;
    }
    if (!found) return Unexpected{wrongKeys};
    if (!payload->is_object()) return Unexpected{std::string("Expected an object under the flow state's key.")};
    if (*found != Kind::failed) return FlowState{*found, {}};
    const auto message = payload->find("_0");
    if (message == payload->end() || !message->is_string())
        return Unexpected{std::string("A failed flow state needs its message under \"_0\".")};
    return failed(message->get<std::string>());
}

}  // namespace zentrol

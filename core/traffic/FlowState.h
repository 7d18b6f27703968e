#pragma once

#include <array>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/common/Expected.h"

namespace zentrol {

// How far an exchange has come.
struct FlowState {
    enum class Kind { sending, waiting, receiving, completed, pausedRequest, pausedResponse, failed, tunnelled };

    Kind kind = Kind::sending;
    std::string message;  // why it failed, as a full sentence (failed only)

    static FlowState sending() { return {Kind::sending, {}}; }
    static FlowState waiting() { return {Kind::waiting, {}}; }
    static FlowState receiving() { return {Kind::receiving, {}}; }
    static FlowState completed() { return {Kind::completed, {}}; }
    static FlowState pausedRequest() { return {Kind::pausedRequest, {}}; }
    static FlowState pausedResponse() { return {Kind::pausedResponse, {}}; }
    static FlowState failed(std::string message) { return {Kind::failed, std::move(message)}; }
    static FlowState tunnelled() { return {Kind::tunnelled, {}}; }

    std::string title() const;
    bool isFinished() const { return kind == Kind::completed || kind == Kind::tunnelled || kind == Kind::failed; }
    bool isPaused() const { return kind == Kind::pausedRequest || kind == Kind::pausedResponse; }

    // {"<case>": {}} or {"failed": {"_0": message}}.
    nlohmann::json toJSON() const;
    static Expected<FlowState, std::string> fromJSON(const nlohmann::json& json);

    friend bool operator==(const FlowState& a, const FlowState& b)
    {
        return a.kind == b.kind && (a.kind != Kind::failed || a.message == b.message);
    }
};

constexpr std::string_view caseName(FlowState::Kind kind)
{
    constexpr std::array<std::string_view, 8> names{"sending",       "waiting",        "receiving", "completed",
                                                    "pausedRequest", "pausedResponse", "failed",    "tunnelled"};
    return names[static_cast<size_t>(kind)];
}

}  // namespace zentrol
